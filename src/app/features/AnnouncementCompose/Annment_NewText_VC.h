#pragma once
// The text announcement: title and content in an input bar that fills the screen below the
// settings row; both are required.
#include "Annment_New_VC.h"

class Annment_NewText_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "编辑文本公告";
    static constexpr const char* kTitlePlaceholder = "请输入公告标题（必填）";
    static constexpr const char* kRequiredContentPlaceholder = "请输入公告内容（必填）";
    explicit Annment_NewText_VC(QObject* parent = nullptr) : Annment_New_VC(parent) {}
    quint64 msgType() const override { return 1; }

protected:
    void viewDidLoad() override;
};
