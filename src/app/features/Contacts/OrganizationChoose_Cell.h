#pragma once
// The check row of the organisation choosers and of the announcement publishing screens: an
// organisation (or only a title), its mark in radio or check-box style, and a choose status
// that can lock the row marked (2) or mark it as already sent (3 "已发", 4 "已下发"; final).
// The mark is the row's own: a chooser keeps its choice as a set of ids and hears changes
// through chosenChanged, so no mark stays behind on the shared organisation records.
#include <memory>

#include "ContactCells.h"

class CD_Organization;
namespace platform {
class Button;
}

class OrganizationChoose_Cell : public ContactCell_User {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    static constexpr double kButtonWidth = 50;
    static constexpr double kGlyphSize = 25;
    static inline const QString kSentText = QStringLiteral("已发");
    static inline const QString kIssuedText = QStringLiteral("已下发");

    enum ChooseStatus : unsigned { Open = 0, Marked = 1, Locked = 2, Sent = 3, Issued = 4 };

    explicit OrganizationChoose_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    bool chosen() const { return chosen_; }
    // Ignored in status 3 or 4; otherwise stores the mark, draws it and emits chosenChanged.
    void setChosen(bool chosen);
    bool isCheckStyle() const { return checkStyle_; }
    void setIsCheckStyle(bool checkStyle);
    std::shared_ptr<CD_Organization> organization() const { return organization_; }
    // Shows the organisation's avatar and name, unmarked; null leaves a row for a title only.
    void setOrganization(const std::shared_ptr<CD_Organization>& organization, bool chosen = false);
    unsigned chooseStatus() const { return status_; }
    void setChooseStatus(unsigned status);
    // Whether a tap on the row may change it (false in statuses 2, 3 and 4).
    bool takesTouches() const { return takesTouches_; }

    platform::Button* radioBtn() const { return radioBtn_; }
    // The code of the glyph the button shows now; empty when it shows a text.
    QString glyphCode() const { return glyphCode_; }
    QString glyphColor() const { return glyphColor_; }

    void prepareForReuse() override;

signals:
    void chosenChanged(bool chosen);

private:
    void drawGlyph(const QString& code, const QString& hexColor);
    void drawMark();

    platform::Button* radioBtn_ = nullptr;
    std::shared_ptr<CD_Organization> organization_;
    QString glyphCode_, glyphColor_;
    unsigned status_ = Open;
    bool chosen_ = false;
    bool checkStyle_ = false;
    bool takesTouches_ = true;
};
