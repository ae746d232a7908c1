#pragma once
// The page a poll is composed on: a static table filling the page, the title, explanation and
// main picture rows every poll begins with, the builders of the rows the kinds add, and the
// end-time and choice pickers the kinds share, shown in the composers' bottom board.
//
// A kind lays its page out in reloadView(), which rebuilds the whole table from the page's
// state; the input views (text views, fields, switch, stepper, picture) are made once and
// moved into the new rows, so a rebuild never loses what was typed. The focus survives too.
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <functional>
#include <optional>

#include "uikit/AutoGrowingTextView.h"
#include "uikit/SNPageBar.h"
#include "uikit/UITextFieldEx.h"

class AnnmentVoteBottomBoardView;
#include "uikit/PNSwitch.h"
class UIStaticTableView;
class UITableViewCellEx;
#include "features/AnnouncementCompose/VoteImageItemView.h"
namespace platform {
class Button;
class TableViewCell;
}  // namespace platform

class Annment_PageNew_View : public SNPageBarContent, public UITextFieldDelegate, public AutoGrowingTextViewDelegate {
    Q_OBJECT
public:
    static constexpr int kTitleLimit = 40;
    static constexpr int kExplainLimit = 2000;
    static constexpr int kOptionLimit = 20;
    static constexpr double kRowHeight = 56;
    static constexpr double kMainImageHeight = 90;
    // The date picker opens this far ahead when no end time is held.
    static constexpr qint64 kDefaultEndSeconds = 604800;
    static inline const QString kAddMainImageText = QStringLiteral("添加主图");
    static inline const QString kPermanentText = QStringLiteral("永久有效");

    explicit Annment_PageNew_View(const QRectF& frame, QWidget* parent = nullptr);
    ~Annment_PageNew_View() override;

    void viewLoaded() override;
    // Rebuilds the page; nothing in the base.
    virtual void reloadView() {}

    UIStaticTableView* staticView() const { return staticView_; }
    AutoGrowingTextView* titleTextField() const { return titleTextField_; }
    AutoGrowingTextView* vateExplainField() const { return vateExplainField_; }
    VoteImageItemView* mainImageView() const { return mainImageView_; }
    // A picked main picture, as the picker hands it over; the page rebuilds.
    void setMainImage(const QImage& image);

    void initVoteTitle();
    void initVoteExplain();
    void initMainImage();

    UITableViewCellEx* newViewCell();
    UITableViewCellEx* newViewIconCellWithText(const QString& text);
    UITableViewCellEx* newViewCellWithText(const QString& text, const QString& detail);
    platform::Button* newRemoveBtnWithCell(platform::TableViewCell* cell, std::function<void(platform::Button*)> action);
    UITextFieldEx* newTextFieldWithText(const QString& text, const QString& placeholder);
    void syncBecomeFirstResponder(QWidget* view);
    void _handleRemoveMainImage();

    // --- What the poll and sign-up pages share ---
    // "永久有效" for none, else "yyyy-MM-dd HH:mm" in local time.
    static QString endTimeStringWithDate(const std::optional<QDateTime>& date);
    // Milliseconds since 1970 as a floating number, or the integer 0 for none.
    static QVariant closeTimeOf(const std::optional<QDateTime>& date);
    // The publish settings' validity end: the latest end time and the default one. An end
    // time once held stays; the page rebuilds.
    void setMaxTime(const std::optional<QDateTime>& date);
    std::optional<QDateTime> maxTime() const { return maxTime_; }
    std::optional<QDateTime> endTime() const { return endTime_; }
    void setEndTime(const std::optional<QDateTime>& t) { endTime_ = t; }
    std::optional<QDateTime> endTimeDefault() const { return endTimeDefault_; }
    // Both end times become the latest one, as when a page loads.
    void resetEndTimes() { endTime_ = endTimeDefault_ = maxTime_; }
    // The "更多设置" switch, made on first use (off).
    PNSwitch* moreSetting();
    bool moreSettingOn() const;
    // The row with "更多设置" and its switch; toggling it rebuilds the page.
    void initMoreSetting();
    // The note shown while the switch is off, as a section header.
    void addNote(const QString& text);
    // The date picker: opens on the end time (or now + 7 days), from now to maxTime.
    AnnmentVoteBottomBoardView* displayTimePickerWithCell(platform::TableViewCell* cell);
    // A one-column choice picker opening on `row`; `done` gets the chosen row.
    AnnmentVoteBottomBoardView* displayChoicePicker(platform::TableViewCell* cell, const QStringList& rows, int row,
                                                    double height, double rowHeight, std::function<void(int)> done);
    AnnmentVoteBottomBoardView* displayViewWithView(QWidget* view, std::function<void()> clear,
                                                    std::function<void()> done);
    // A value row whose tap runs `tapped` with the row's cell.
    void addValueRow(const QString& title, const QString& detail, std::function<void(platform::TableViewCell*)> tapped);
    // The main picture's part of a poll definition under "<prefix>_top_pic_sid" and
    // "<prefix>_top_pic_filename"; a refusal text while it uploads or after it failed.
    QString addMainImage(QVariantMap& definition, const QString& prefix) const;
    // The first problem of the title and explanation, as a toast text; empty when none.
    QString titleAndExplainProblem(const QString& noExplainText, const QString& explainTooLongText) const;
    // The definition's provisional id: the time in seconds, as new records take it.
    static QString provisionalId();

    // Delegates.
    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    bool textFieldShouldReturn(UITextFieldEx* field) override;
    void growingTextViewDidChangeHeight(AutoGrowingTextView* v, float height) override;

protected:
    // Empties the table, keeping the input views: they move into the rows of the next build.
    void clearTable();
    // Keeps a view across rebuilds (it is parked on the page while no row holds it).
    void keep(QWidget* view);
    void reloadTable();

private:
    AutoGrowingTextView* makeTextView(int maxLines, const QString& placeholder, bool larger, int limit);
    void addTextRow(AutoGrowingTextView* view);

    UIStaticTableView* staticView_ = nullptr;
    QPointer<AutoGrowingTextView> titleTextField_;
    QPointer<AutoGrowingTextView> vateExplainField_;
    QPointer<VoteImageItemView> mainImageView_;
    QPointer<PNSwitch> moreSetting_;
    std::optional<QDateTime> maxTime_;
    std::optional<QDateTime> endTime_;
    std::optional<QDateTime> endTimeDefault_;
    QList<QPointer<QWidget>> kept_;
};
