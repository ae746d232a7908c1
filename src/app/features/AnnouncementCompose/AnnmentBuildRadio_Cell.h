#pragma once
// A one-line option with a check mark on the right: the member levels and SMS modes of the
// publish settings.
#include "features/Contacts/ContactCells.h"

class AnnmentBuildRadio_Cell : public ContactCell_User {
    Q_OBJECT
public:
    static inline const QString kChosenGlyph = QString(QChar(0xE853));
    static inline const QString kUnchosenGlyph = QString(QChar(0xE83F));
    static constexpr double kGlyphSize = 25;
    static constexpr int kMarkWidth = 60;
    static constexpr int kMarkHeight = 44;

    explicit AnnmentBuildRadio_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    QString text() const;
    void setText(const QString& text);
    // The glyph the check mark shows now.
    QString markGlyph() const;

private:
    QLabel* mark_ = nullptr;
    bool chosen_ = false;
};
