/*
 * Builds a static help page as one column of titled sections inside a scroll view. The wording
 * sits in a single table, which viewDidLoad walks once, stacking a title bar and then its wrapped
 * text labels below a running y. Where that y ends gives the height of the scroll content. Titles
 * and texts are also recorded in the order they are built, and shownTexts() returns that record.
 */
#include "features/Call/PhoneIntroductions_VC.h"

#include <QtWidgets/QLabel>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "ui/ScrollView.h"

namespace {

struct PhoneIntroSection {
    const char* title;
    QList<const char*> texts;
};

// Built on the first call and kept for the rest of the run. The strings are UTF-8 literals, so
// viewDidLoad decodes them with fromUtf8. A section or text added here is laid out with no other
// change.
const QList<PhoneIntroSection>& phoneIntroSections() {
    static const QList<PhoneIntroSection> s{
        {"Pellion电话", {"通过Pellion拨打免费网络电话，将消耗您的数据流量，建议在Wifi环境中使用。"}},
        {"手机电话",
         {"通过Pellion通讯录查找对方手机号码并使用传统手机电话方式呼叫，不消耗流量，资费参照您当前使用运营商的资费标准。"}},
        {"会议电话",
         {"发起呼叫后，系统将会议电话到您账户所绑定的手机号码上，绑定的手机接听后，系统将连接您需要拨打的对方电话号码。会议电话不消耗数据流量。",
          "会议电话将收取主叫方相应的费用（通过Pellion钱包扣除），相关漫游费请咨询您的手机运营商。\n拨打会议电话资费方式：\n\t1.按次计费，单次不限时长",
          "注：按次计费，主叫方不能拒绝会议电话呼入，否则视为呼叫成功。如需取消本次呼叫，请等待被叫方45秒不接系统自动挂断。"}},
    };
    return s;
}

// A plain QWidget does not paint its palette's Window colour by itself, so the fill needs both the
// colour and autoFillBackground.
void phoneIntroFill(QWidget* w, const QColor& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

PhoneIntroductions_VC::PhoneIntroductions_VC(QObject* parent) : BaseViewController(parent) {}

QStringList PhoneIntroductions_VC::shownTexts() const { return shown_; }

// The bar is returned without a parent, so the caller has to adopt and place it. The call also
// appends the title to shown_, which keeps titles and texts in screen order only while bars are
// built top to bottom.
QWidget* PhoneIntroductions_VC::_buildTitleViewWithTitle(const QString& title) {
    const QColor green = PNString::color(PNColor::c()->pn_green());
    auto* bar = new QWidget;
    bar->resize(view()->width(), 40);
    phoneIntroFill(bar, Qt::white);
    auto* label = new QLabel(title, bar);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_big());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, green);
    label->setPalette(pal);
    // The label needs its final size first, as its position and the underline's width both come
    // from it. A label 22 high starts at 40 - 22 - 2 = 16 and ends at 38, right on the underline.
    label->adjustSize();
    label->move(20, 40 - label->height() - 2);
    auto* underline = new QWidget(bar);
    underline->setGeometry(20, 40 - 2, label->width(), 2);  // 1.5 points, drawn on whole pixels
    phoneIntroFill(underline, green);
    auto* line = new QWidget(bar);
    line->setGeometry(0, 39, bar->width(), 1);
    phoneIntroFill(line, green);
    shown_ << title;
    return bar;
}

void PhoneIntroductions_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("拨打电话说明"));
    auto* scroll = new platform::ScrollView(view());
    scroll->setGeometry(view()->rect());
    phoneIntroFill(scroll, Qt::white);
    QWidget* content = scroll->contentView();
    const int width = view()->width();
    // The first free row below what has been placed. The first bar covers 0 to 40 and its text
    // starts at 50; if that text is 40 high, y becomes 90 and the next bar starts at 110.
    int y = 0;
    for (const PhoneIntroSection& section : phoneIntroSections()) {
        QWidget* bar = _buildTitleViewWithTitle(QString::fromUtf8(section.title));
        bar->setParent(content);
        bar->move(0, y == 0 ? 0 : y + 20);
        y = bar->geometry().bottom() + 1;
        bool first = true;
        for (const char* text : section.texts) {
            auto* label = new QLabel(QString::fromUtf8(text), content);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setFont(PNFont::font().pn_middle());
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, PNString::color(QStringLiteral("666666")));
            label->setPalette(pal);
            // The width is fixed before adjustSize so that the height is that of the wrapped text;
            // the next y depends on it.
            label->setFixedWidth(width - 30);
            label->adjustSize();
            label->move(15, y + (first ? 10 : 20));
            y = label->geometry().bottom() + 1;
            shown_ << label->text();
            first = false;
        }
    }
    scroll->setContentSize(QSizeF(width, y + 5));
}
