#pragma once
// Creating an industry ("创建行业组织"): its logo, name and description, each set on a row of
// its own, then confirmed and sent. The user's industry list is refreshed later by the server
// client; a refusal keeps the entered values for another try.
#include <QtGui/QImage>

#include "basescreens/BaseStaticTable_VC.h"

class RtData;

class IndustryCreate_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 30;

    explicit IndustryCreate_VC(QObject* parent = nullptr);

    QImage industryLogo() const { return industryLogo_; }
    void setIndustryLogo(const QImage& logo);
    QString industryName() const { return industryName_; }
    void setIndustryName(const QString& name);
    QString industryText() const { return industryText_; }
    void setIndustryText(const QString& text);

    void _initView();
    void _handleLogoRow();
    void _handleNameRow();
    void _handleTextRow();
    void _handleDoneClick();

protected:
    void viewDidLoad() override;

private:
    void _create();
    QImage industryLogo_;
    QString industryName_;
    QString industryText_;
};
