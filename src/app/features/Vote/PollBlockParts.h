#pragma once
// Pieces the vote, score and sign-up blocks of the announcement detail share: the header
// strip with the deadline, themed labels, the anonymity check box and the submit button in
// its active or outlined inactive form.
#include <QtCore/QString>
#include <QtGui/QImage>

#include "ui/Button.h"

class PNAvatarView;
class QFont;
class QLabel;
class QWidget;
namespace pollblock {

inline constexpr double kHeaderHeight = 30;

// A one-line label (or, with a positive `maxWidth`, wrapped within it) in the theme colour.
QLabel* themedLabel(QWidget* parent, const QString& text, const QFont& font, const QString& colourHex,
                    double maxWidth = 0);
// The 30-point strip at the top of `block`: `leftText` 15 from the left when not empty and
// the deadline ending 10 from the right.
QWidget* addHeaderStrip(QWidget* block, const QString& leftText, qint64 closeTimeMs);
// The check box "匿名投票"/"匿名评分" 130 by 28 at (20, y). `editable`: unticked and tappable,
// each tap flipping it; otherwise ticked in grey and closed to touches.
platform::Button* addAnonymityBox(QWidget* block, const QString& title, double y, bool editable);
// The standard button centred in `block` at y. An inactive one takes no touches and is drawn
// as a grey outline on white.
platform::Button* addSubmitButton(QWidget* block, const QString& title, double y, bool active);
// Makes a widget take no touches at all (events pass to what lies below).
void closeToTouches(QWidget* w);
// A thumbnail of an option (square corners) whose tap opens the full picture over the screen.
PNAvatarView* addOptionPicture(QWidget* parent, const QRectF& frame, const QString& thumbUrl, const QString& fullUrl);

// What one option row of a vote or score list shows.
struct OptionRowContent {
    QString text;          // "选项%d，%@"
    QString countLine;     // the result line under it, or empty
    QString ownLine;       // the reader's own score, right-aligned under it, or empty
    QImage mark;           // the radio, check or edit mark at the right, or none
    bool picture = false;  // a picture option, 100 high, with its thumbnail at the left
    QString pictureUrl;
    QString pictureFullUrl;  // opened full screen from a tap on the thumbnail
    bool bar = false;      // the result bar behind the labels
    double share = 0;      // its length, 0 to 1
    QString barColour;
};

// One option row: a button whose taps the list handles. The row computes its height from
// what it shows; the mark and the bar colour change in place when the row is chosen.
class PollOptionRow : public platform::Button {
    Q_OBJECT
public:
    PollOptionRow(double width, const OptionRowContent& content, QWidget* parent);

    const OptionRowContent& content() const { return content_; }
    // The row's own height, without anything opened under it.
    int contentHeight() const { return contentHeight_; }
    void setMark(const QImage& mark);
    void setBarColour(const QString& hex);
    // The chosen look: the pressed background when chosen, clear when not.
    void setChosenBackground(bool chosen);
    QWidget* barView() const { return bar_; }
    QLabel* textLabel() const { return text_; }
    QLabel* countLabel() const { return count_; }
    QLabel* ownLabel() const { return own_; }
    QLabel* markView() const { return mark_; }

private:
    OptionRowContent content_;
    int contentHeight_ = 0;
    QWidget* bar_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* own_ = nullptr;
    QLabel* mark_ = nullptr;
    PNAvatarView* picture_ = nullptr;
};

}  // namespace pollblock
