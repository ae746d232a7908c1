#pragma once
// HyperLabel: a label that understands one link in the app's link markup "[#name::address#]":
// it shows the name underlined in blue in place of the markup, and a tap opens the address in
// the browser. Only an address that parses as an http or https URL becomes a link; a text
// without a valid link clears the previous address.
//
// PNAtTextAttachment stands for an @-mention inside an editable text and carries the mention
// text it replaces. PNAttributedStyleAction holds an action block, offered as a one-entry
// attributes dictionary under "PNAttributedStyleAction".
#include <QtCore/QMetaType>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtWidgets/QLabel>

#include <functional>
#include <mutex>
#include <memory>

class HyperLabel : public QLabel {
    Q_OBJECT
public:
    // What setText understood.
    struct Parsed {
        QString display;   // prefix + name + suffix, or the text unchanged
        int nameStart = -1;
        int nameLength = 0;
        QUrl link;         // empty unless the markup carried an http(s) address
    };
    static Parsed parse(const QString& text);

    explicit HyperLabel(QWidget* parent = nullptr);
    explicit HyperLabel(const QRectF& frame, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The shown text without markup.
    QString displayText() const { return parsed_.display; }
    std::pair<int, int> linkRange() const { return {parsed_.nameStart, parsed_.nameLength}; }
    QUrl hyperLink() const { return hyperLink_; }
    // Opens the stored address; nothing without one.
    void hyperLinkClicked();

private:
    Parsed parsed_;
    QUrl hyperLink_;
};

class PNAtTextAttachment {
public:
    QString atText;
    double height = 0;
};

class PNAttributedStyleAction : public std::enable_shared_from_this<PNAttributedStyleAction> {
public:
    using Action = std::function<void()>;
    static inline const QString kAttributeName = QStringLiteral("PNAttributedStyleAction");

    explicit PNAttributedStyleAction(Action action) : action_(std::move(action)) {}
    // Makes one and answers its styledAction dictionary.
    static QVariantMap styledActionWithAction(Action action);

    // {"PNAttributedStyleAction": this object}. The object must be held by a shared_ptr.
    QVariantMap styledAction();
    Action action() const;
    void setAction(Action a);

private:
    mutable std::mutex mutex_;
    Action action_;
};

Q_DECLARE_METATYPE(std::shared_ptr<PNAttributedStyleAction>)
