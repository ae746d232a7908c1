#pragma once
// The one-line editor of the personal settings for the nickname (type 0) or the company (any
// other type): the field starts with the current text, done is enabled only while the text
// differs from it, and done hands the trimmed text back once and pops. An empty nickname is
// refused; an empty company clears it. The limit is in characters; an edit over it is refused
// whole.
#include <QtCore/QPointer>
#include <functional>

#include "basescreens/BaseTable_ViewController.h"
#include "uikit/UITextFieldEx.h"
#include "ui/Button.h"

class InputViewController : public BaseTable_ViewController, public UITextFieldDelegate {
    Q_OBJECT
public:
    static inline const QString kNicknameTitle = QStringLiteral("昵称");
    static inline const QString kCompanyTitle = QStringLiteral("单位");
    static inline const QString kEmptyNicknameText = QStringLiteral("昵称不能为空");
    static constexpr qint64 kDefaultMaxLength = 20;
    static constexpr double kRowHeight = 48;

    explicit InputViewController(QObject* parent = nullptr);

    qint64 type() const { return type_; }
    void setType(qint64 type) { type_ = type; }
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    void setCb(std::function<void(const QString&)> cb) { cb_ = std::move(cb); }
    qint64 inputMaxLength() const { return inputMaxLength_; }
    void setInputMaxLength(qint64 length) { inputMaxLength_ = length; }
    UITextFieldEx* nickTextField() const { return nickTextField_; }
    platform::Button* doneButton() const { return doneButton_; }

    void _onMenuDoneClickEvent();
    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;

    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void updateDoneButton();

    qint64 type_ = 0;
    QString text_;
    std::function<void(const QString&)> cb_;
    qint64 inputMaxLength_ = kDefaultMaxLength;
    QPointer<UITextFieldEx> nickTextField_;
    QPointer<platform::Button> doneButton_;
};
