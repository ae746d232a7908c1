#pragma once
// Alerts that collect text: AlertView_Input (a title, an optional message and one field per
// placeholder, each optionally length-limited), AlertView_Link (a link name and address whose
// result is the link markup "[#name::address#]") and AlertView_EditSMS (a multi-line editor
// for an SMS text). Callers read the text in the confirming button's handler.
//
//   auto* a = AlertView_Input::alertYNWithTitle("修改备注", "请输入备注名", 11);
//   a->setConfirmHandler([a] { rename(a->firstText()); });
#include "uikit/AlertView_Base.h"
#include "uikit/UITextFieldEx.h"

class UITextViewEx;

class AlertView_Input : public AlertView_Base, public UITextFieldDelegate {
    Q_OBJECT
public:
    static AlertView_Input* alertWithTitle(const QString& title, const QStringList& placeholders,
                                           const QStringList& btnTitles);
    // The cancel title only hides.
    static AlertView_Input* alertWithTitle(const QString& title, const QStringList& placeholders,
                                           const QString& sureTitle, const QString& cancelTitle);
    // "确定" and "取消" ("取消" only hides); a negative maxLength means no limit.
    static AlertView_Input* alertYNWithTitle(const QString& title, const QString& placeholder, qint64 maxLength = -1);
    static AlertView_Input* alertYNWithTitle(const QString& title, const QStringList& placeholders,
                                             qint64 maxLength = -1);
    static AlertView_Input* alertYNWithTitleMessage(const QString& title, const QString& message,
                                                    const QString& placeholder, qint64 maxLength = -1);
    // Each text is the field's placeholder and its initial text.
    static AlertView_Input* alertYNWithTitleTextEx(const QString& title, const QString& text, qint64 maxLength);
    static AlertView_Input* alertYNWithTitleTextsEx(const QString& title, const QStringList& texts, qint64 maxLength);

    AlertView_Input(const QString& title, const QStringList& placeholders, const QStringList& btnTitles,
                    QWidget* parent = nullptr);
    AlertView_Input(const QString& title, const QString& message, const QStringList& placeholders,
                    const QStringList& btnTitles, QWidget* parent = nullptr);

    void limitInputLenght(qint64 length, bool isByteLimit);
    void limitInputLenght(qint64 length, bool isByteLimit, int index);

    QList<UITextFieldEx*> textFields() const { return textFields_; }
    UITextFieldEx* textFieldAtIndex(int index) const;
    UITextFieldEx* firstTextField() const { return textFieldAtIndex(0); }
    // "" for a missing field.
    QString textAtIndex(int index) const;
    QString firstText() const { return textAtIndex(0); }

    void viewDidAppear() override;

    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

private:
    static AlertView_Input* makeYN(const QString& title, const QString& message, const QStringList& placeholders,
                                   qint64 maxLength);

    QList<UITextFieldEx*> textFields_;
};

class AlertView_Link : public AlertView_Base, public UITextFieldDelegate {
    Q_OBJECT
public:
    static AlertView_Link* alertWithTitle(const QString& title, const QStringList& btnTitles);
    AlertView_Link(const QString& title, const QStringList& btnTitles, QWidget* parent = nullptr);

    // The link markup "[#name::address#]", null when the address is blank. The address keeps
    // what was typed (trimmed) except that its scheme and host are lower-cased, since a path
    // or a query may depend on case; an empty name shows the address.
    QString linkDescription() const;
    static QString linkAddressForMarkup(const QString& typed);
    QString linkName() const;
    UITextFieldEx* linkNameField() const { return linkName_; }
    UITextFieldEx* linkAddressField() const { return linkAddress_; }

    void viewDidAppear() override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;

private:
    UITextFieldEx* linkName_ = nullptr;
    UITextFieldEx* linkAddress_ = nullptr;
};

class AlertView_EditSMS : public AlertView_Base {
    Q_OBJECT
public:
    static AlertView_EditSMS* alertWithContent(const QString& content, const QString& title);
    AlertView_EditSMS(const QString& content, const QString& title, QWidget* parent = nullptr);

    // What the user has typed now.
    QString sms_content() const;
    UITextViewEx* textView() const { return textView_; }

    void hide() override;

private:
    UITextViewEx* textView_ = nullptr;
};
