/*
 * Slides a panel with a button bar and a caller's widget up from the bottom of the host, over a
 * transparent cover that takes the mouse. Done, Clear and a release outside the panel all go
 * through _hide(), which slides the panel out and then deletes the board; only the two buttons
 * call back.
 */
#include "AnnmentVoteBottomBoardView.h"

#include <QtGui/QMouseEvent>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "ui/Animation.h"
#include "ui/Button.h"

// The board deletes itself after closing, so the returned pointer must not be kept beyond that.
AnnmentVoteBottomBoardView* AnnmentVoteBottomBoardView::initWithView(QWidget* hosted, QWidget* host) {
    auto* board = new AnnmentVoteBottomBoardView(hosted, host);
    board->_show();
    return board;
}

AnnmentVoteBottomBoardView::AnnmentVoteBottomBoardView(QWidget* hosted, QWidget* host) : QWidget(host) {
    const QSize size = host ? host->size() : QSize(375, 667);
    setGeometry(0, 0, size.width(), size.height());
    setAttribute(Qt::WA_TranslucentBackground);
    const auto theme = PNColor::c();
    const int hostedH = hosted ? hosted->height() : 0;
    bottomView_ = new QWidget(this);
    bottomView_->setObjectName(QStringLiteral("bottomView"));
    bottomView_->setGeometry(0, size.height(), size.width(), hostedH + int(kBarHeight));
    bottomView_->setAutoFillBackground(true);
    QPalette pal = bottomView_->palette();
    pal.setColor(QPalette::Window, PNString::color(theme->pn_chat_bar_bg()));
    bottomView_->setPalette(pal);

    auto* bar = new QWidget(bottomView_);
    bar->setGeometry(0, 0, size.width(), int(kBarHeight));
    bar->setAutoFillBackground(true);
    QPalette white = bar->palette();
    white.setColor(QPalette::Window, Qt::white);
    bar->setPalette(white);
    auto* line = new QWidget(bar);
    line->setGeometry(0, 0, size.width(), 1);
    line->setAutoFillBackground(true);
    QPalette linePal = line->palette();
    linePal.setColor(QPalette::Window, PNString::color(theme->pn_cell_line()));
    line->setPalette(linePal);

    const auto makeButton = [&](const char* title, int right) {
        auto* b = new platform::Button(platform::Button::Type::System, bar);
        b->setTitle(QString::fromUtf8(title));
        b->setTitleColor(PNString::color(theme->pn_common()));
        b->setTitleFont(PNFont::font().pn_middle());
        // Here right is the button's right edge. With a width of 375, Done spans 310 to 365 and
        // Clear 250 to 305.
        b->setGeometry(right - 55, int((kBarHeight - 56) / 2), 55, 56);
        return b;
    };
    doneBtn_ = makeButton(kDoneTitle, size.width() - 10);
    doneBtn_->onTouchUpInside([this] { doneAction(); });
    clearBtn_ = makeButton(kClearTitle, doneBtn_->x() - 5);
    clearBtn_->onTouchUpInside([this] { clearAction(); });
    clearBtn_->hide();

    if (hosted) {
        // Reparenting hands the widget to the board, which deletes it along with itself after
        // closing. It is centred across and sits below the bar.
        hosted->setParent(bottomView_);
        hosted->move((size.width() - hosted->width()) / 2, int(kBarHeight));
        hosted->show();
    }
    show();
    raise();
}

void AnnmentVoteBottomBoardView::setClearCallback(Callback callback) {
    clearCallback_ = std::move(callback);
    clearBtn_->setVisible(bool(clearCallback_));
}

void AnnmentVoteBottomBoardView::_show() {
    const int from = height();
    // For a height of 667 and a panel of 260, y runs from 667 to 407 and is 537 when t is 0.5.
    const int to = height() - bottomView_->height();
    slide_ = platform::Animation::start(this, kSlideMs, [this, from, to](double t) {
        bottomView_->move(0, int(from + (to - from) * t));
    });
}

// Takes effect once per board, so there is one closing slide and one deletion. It starts from the
// present y, so closing during the opening slide does not jump.
void AnnmentVoteBottomBoardView::_hide() {
    if (hiding_) return;
    hiding_ = true;
    if (slide_) slide_->stop();
    const int from = bottomView_->y();
    const int to = height();
    slide_ = platform::Animation::start(
        this, kSlideMs, [this, from, to](double t) { bottomView_->move(0, int(from + (to - from) * t)); },
        [this] {
            hide();
            deleteLater();
        });
}

// The callback runs after the closing has begun; deletion is deferred, so the board it receives
// still exists.
void AnnmentVoteBottomBoardView::doneAction() {
    _hide();
    if (doneCallback_) doneCallback_(this);
}

void AnnmentVoteBottomBoardView::clearAction() {
    _hide();
    if (clearCallback_) clearCallback_(this);
}

// Accepting keeps the press from the host and brings the release here.
void AnnmentVoteBottomBoardView::mousePressEvent(QMouseEvent* e) { e->accept(); }

void AnnmentVoteBottomBoardView::mouseReleaseEvent(QMouseEvent* e) {
    // The transparent part over the screen: the board closes, nothing is chosen.
    if (!bottomView_->geometry().contains(e->position().toPoint())) _hide();
}
