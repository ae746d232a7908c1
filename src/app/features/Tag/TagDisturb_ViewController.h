#pragma once
// "防打扰设置" for one tag type: one switch, "不可被搜索", that hides the signed-in user from other
// users' tag-map searches of the type's family (need and adept, the two tutor types and the
// two Q&A types each share one setting; 8 is the current industry's). A flip is sent at once;
// a refused or unanswered change turns the switch back to what is stored, so the switch never
// shows a setting the server did not take.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "uikit/PNSwitch.h"  // held by QPointer: its accessor needs the whole class

class QWidget;

class TagDisturb_ViewController : public BaseViewController {
    Q_OBJECT
public:
    static const QString kTitle;       // "防打扰设置"
    static const QString kRowTitle;    // "不可被搜索"
    static const QString kRowNote;
    static constexpr double kRowHeight = 55;

    explicit TagDisturb_ViewController(QObject* parent = nullptr);
    ~TagDisturb_ViewController() override;

    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 type) { tagType_ = type; }
    PNSwitch* disturbSwitch() const { return switch_; }

    // The signed-in user's stored flag of the type (off without a settings row or for a type
    // outside 1 to 8).
    static bool storedFlag(qint64 tagType);
    // Sends the change of the type's family; `failure` when it was not taken. False for a type
    // outside 1 to 8 (nothing sent).
    static bool sendFlag(qint64 tagType, bool on, std::function<void()> failure);

    // A settings row across the screen: the title at (15, 10) in the font, the grey note 5 below
    // it wrapped within the width less 90, the switch 15 from the right edge and centred, a
    // separator along the bottom. The row is at least 55 high.
    static QWidget* buildSwitchRow(const QString& title, const QFont& titleFont, const QString& note,
                                   const QFont& noteFont, double width, PNSwitch* aSwitch, QWidget* parent);

    // What a flip does.
    void _onSwitchChanged(bool on);

protected:
    void viewDidLoad() override;

private:
    qint64 tagType_ = 0;
    QPointer<PNSwitch> switch_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
