#pragma once
// The announcement kind chooser: nine round icon buttons in three rows under "常用公告" and
// "更多公告". A tap pushes the composer of that kind for the organisation (the picture and the
// file kinds let the user pick first; a cancelled pick pushes nothing), and once the composer
// shows the chooser leaves the stack, so that leaving the composer returns to the list.
//
//   Annment_Sel_VC::openForOrganization(orgId);  // the lists' "发布公告"
#include <QtCore/QPointer>
#include <functional>

#include "basescreens/BaseStaticTable_VC.h"

class Annment_New_VC;
class QLabel;
namespace platform {
class Button;
}

// One kind of the chooser.
class Annment_Sel_Item {
public:
    QString text;
    QString iconCode;
    QString iconColor;
    std::function<void()> sel;
    // The item's view: the round button over its label, built on first read.
    QWidget* button();
    platform::Button* roundButton() const { return round_; }

private:
    QPointer<QWidget> view_;
    platform::Button* round_ = nullptr;
};

class Annment_Sel_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "选择公告类型";
    static constexpr double kItemSide = 80;
    static constexpr double kHeadingHeight = 80;

    explicit Annment_Sel_VC(QObject* parent = nullptr);
    ~Annment_Sel_VC() override;

    // Makes a chooser for the organisation and pushes it.
    static void openForOrganization(const QString& orgId);

    QString belongId() const { return belongId_; }
    void setBelongId(const QString& id) { belongId_ = id; }
    // The items of every row built, in screen order (what tests press).
    const QList<std::shared_ptr<Annment_Sel_Item>>& allItems() const { return allItems_; }
    std::shared_ptr<Annment_Sel_Item> itemWithText(const QString& text) const;

    void addItemWithTitle(const QString& title, const QString& iconCode, const QString& color,
                          std::function<void()> action);
    void buildSeparateWithTitle(const QString& title);
    void buildLayout();
    // The item gap on a screen of that width: (width - 3 x 80) / 4.
    static double itemGap(double width) { return (width - 3 * kItemSide) / 4; }

    void handleTextAction();
    void handleAudioAction();
    void handlePictureAction();
    void handleFileAction();
    void handleVoteAction();
    void handleVideoAction();
    void handleSmsAction();
    void handleBaomingAction();
    void handleScoreAction();

    // Pushes the composer; the chooser leaves the stack once it shows.
    static void pushViewController(Annment_New_VC* composer);

    // The poll kinds' composers come with the poll screens; until one is installed its tile
    // opens nothing.
    using ComposerFactory = std::function<Annment_New_VC*()>;
    static void setPollComposerFactory(int kind, ComposerFactory factory);

protected:
    void viewDidLoad() override;

private:
    void openKind(Annment_New_VC* composer);
    // What a picker left on screen goes before the composer comes.
    void dismissPresented();

    QString belongId_;
    QList<std::shared_ptr<Annment_Sel_Item>> items_;
    QList<std::shared_ptr<Annment_Sel_Item>> allItems_;
};
