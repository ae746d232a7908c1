#pragma once
// The label of message texts: faces as pictures, "[#name::address#]" links as underlined blue
// names, "[@name@]" mentions as "@name" in the mention colour (only when a mention colour is
// set) and, with matchLink, bare web addresses as links (markup: PNEmotionHelper.h).
//
// The text is laid out in its own QTextDocument; the peer's text goes in as plain characters,
// never as markup of the document. It is drawn centred vertically, like a label. A tap opens a
// link only when its address is an http or https address; a named link first shows its full
// address for confirmation, since its shown name may say anything. Links of any other address
// are shown as plain text.
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

#include "foundation/PNEmotionHelper.h"

class QTextDocument;
class QUrl;

using PNEmotionLinkPair = PNMarkup::Link;
using PNEmotionAtPair = PNMarkup::Mention;

class PNEmotionView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kInvalidLinkToast = "该链接无效";
    static constexpr const char* kNoOpenerTitle = "无法打开链接";
    static constexpr const char* kNoOpenerText = "没有可以打开该链接的程序。链接地址：\n";
    static constexpr const char* kCopyLinkButton = "复制链接";
    static constexpr const char* kOpenLinkTitle = "打开链接";

    explicit PNEmotionView(QWidget* parent = nullptr);
    ~PNEmotionView() override;

    // Factories, each sized to its text: links (with bare addresses) tappable, broken by
    // character; or plain display without bare addresses and without taps.
    static PNEmotionView* emotionLinkViewWithText(const QString& text, const QFont& font, double width, int lines,
                                                  QWidget* parent = nullptr);
    // The same in a text colour of the caller's, laid out once.
    static PNEmotionView* emotionLinkViewWithText(const QString& text, const QFont& font, double width, int lines,
                                                  const QColor& color, QWidget* parent);
    static PNEmotionView* emotionLinkViewWithText(const QString& text, const QFont& font, double width,
                                                  QWidget* parent = nullptr);
    static PNEmotionView* emotionViewWithText(const QString& text, const QFont& font, double width, int lines,
                                              QWidget* parent = nullptr);

    bool matchLink() const { return matchLink_; }
    void setMatchLink(bool on) { matchLink_ = on; }
    // Bare addresses, too, are shown for confirmation before they open (named links always are).
    bool confirmsEveryLink() const { return confirmsEveryLink_; }
    void setConfirmsEveryLink(bool on) { confirmsEveryLink_ = on; }
    QColor atTextColor() const { return atTextColor_; }
    void setAtTextColor(const QColor& c) { atTextColor_ = c; }
    // The first `length` characters of the shown text in their own colour (a name before a
    // comment); links inside keep their blue. Takes effect at the next setText.
    void setLeadColor(int length, const QColor& color) {
        leadLength_ = length;
        leadColor_ = color;
    }

    QString text() const { return text_; }
    // Parses and lays out the text (null: empty).
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    // Links keep their blue and underline, mentions their colour.
    void setTextColor(const QColor& color);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    // Break long lines anywhere instead of between words.
    void setCharWrapping(bool on);
    void setTouchesEnabled(bool on);

    // Resizes to the text laid out in the current width (one line: its whole length).
    void sizeToFit();

    const QList<PNEmotionLinkPair>& emtlinks() const { return parsed_.links; }
    const QList<PNEmotionAtPair>& atTexts() const { return parsed_.mentions; }
    // The shown text: faces as U+FFFC, markup replaced.
    QString shownText() const { return parsed_.shown; }
    const QTextDocument* document() const { return doc_.get(); }

    // The link whose shown glyphs lie under the point (widget coordinates), or nothing.
    std::optional<PNEmotionLinkPair> emotionLinkAtPoint(const QPointF& point) const;
    // Index of the selected link in emtlinks(), -1 when none.
    int selectedLink() const { return selected_; }
    void setSelectedLink(int index);
    // The glyph box of a range of the shown text, in widget coordinates.
    QRectF boundingRectForCharacterRange(int location, int length) const;
    // Opens a link as a tap does (confirmation first for a named link).
    void openLink(const PNEmotionLinkPair& link) { openLink(link, confirmsEveryLink_); }
    // The same outside a text: with `confirm` even a bare address is shown before it opens.
    static void openLink(const PNEmotionLinkPair& link, bool confirm);

    QSize sizeHint() const override;

    // The view's text layout for hosts that draw a text themselves: a document set up as the
    // view's, filled from parsed text (faces as pictures, links that may open in blue and
    // underlined, the `selected` one on the pressed colour, mentions in `mention` and the first
    // `leadLength` characters in `leadColor` when valid), the height of its first `lines` lines
    // (0: all), and the link under a point of it.
    static std::unique_ptr<QTextDocument> newDocument();
    static void fillDocument(QTextDocument& doc, const PNMarkup::Result& parsed, const QFont& font, const QColor& text,
                             const QColor& mention, bool charWrap, int selected, int leadLength = 0,
                             const QColor& leadColor = QColor());
    static double documentHeight(const QTextDocument& doc, int lines);
    static std::optional<PNEmotionLinkPair> linkInDocument(const QTextDocument& doc, const PNMarkup::Result& parsed,
                                                           const QPointF& point, int lines);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void execute();
    void rebuildDocument();
    void relayout();
    void layoutForWidth(double width);
    // Height of the text shown (within the line limit).
    double textHeight() const;
    double verticalOffset() const;

    bool confirmsEveryLink_ = false;
    bool matchLink_ = false;
    QColor atTextColor_;
    int leadLength_ = 0;
    QColor leadColor_;
    QString text_;
    QFont font_;
    QColor textColor_;
    int lines_ = 1;
    bool charWrap_ = false;
    PNMarkup::Result parsed_;
    std::unique_ptr<QTextDocument> doc_;
    int selected_ = -1;
};
