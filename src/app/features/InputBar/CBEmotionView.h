#pragma once
// A short text with face words drawn by its own line layout: each face word becomes a space
// that holds room for its picture (19 points), lines break anywhere and stand 17 points apart,
// and the pictures are drawn into the gaps. Parsing runs on the thread pool; the view draws
// once it is done, and only if it still exists by then. The view sizes itself from its text
// when made; the announcement form keeps line breaks of a text without faces.
#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "foundation/PNRange.h"

class CBEmotionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kFaceAdvance = 19;
    static constexpr double kFaceBox = 18;
    static constexpr double kLineStep = 17;
    static constexpr double kFirstBaseline = 15;

    explicit CBEmotionView(const QRectF& frame, QWidget* parent = nullptr);
    CBEmotionView(const QRectF& frame, const QString& text, const QFont& font, const QColor& textColor,
                  QWidget* parent = nullptr);
    // Announcement texts: line breaks stay when the text holds no face.
    static CBEmotionView* forAnnouncement(const QRectF& frame, const QString& text, const QFont& font,
                                          const QColor& textColor, QWidget* parent = nullptr);

    QString emotionString() const { return emotionString_; }
    // Stored only: a view parses its text once, when made.
    void setEmotionString(const QString& s) { emotionString_ = s; }
    QFont font() const { return font_; }
    void setFont(const QFont& f) { font_ = f; }
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& c) { textColor_ = c; }

    // What parsing found; empty until it has finished.
    bool isPrepared() const { return prepared_; }
    const QStringList& emotionNames() const { return names_; }
    const QList<PNRange>& emotionRanges() const { return ranges_; }
    // The text with each face as one space.
    const QString& attrEmotionString() const { return cleaned_; }
    // Picture index of a face word (its place in the keyboard's list), -1 when not there.
    int indexForKey(const QString& word) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CBEmotionView(const QRectF& frame, const QString& text, const QFont& font, const QColor& textColor, bool forAnn,
                  QWidget* parent);
    void cookEmotionString();

    QString emotionString_;
    QStringList emojisArray_;
    QFont font_;
    QColor textColor_;
    bool prepared_ = false;
    QStringList names_;
    QList<PNRange> ranges_;
    QString cleaned_;
};
