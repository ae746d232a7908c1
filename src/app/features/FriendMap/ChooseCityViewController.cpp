/*
 * Shows the city list in sections beside an index strip, and swaps it for a result table while the
 * user searches. Cities arrive through the kPostAllCitysInfo notification, are sorted into
 * sections by sectionsOf and fill the city table. Typing restarts a short timer, and when it fires
 * the search runs over the full list and refills the result table. The flag searching_ marks which
 * mode the screen is in; cancelling or leaving the screen returns it to the list. A tap in either
 * table ends in didSelectCity, which keeps the city and goes back.
 */
#include "ChooseCityViewController.h"

#include <QtCore/QEvent>
#include <QtCore/QSet>

#include <algorithm>
#include <functional>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "client/GetData/GetData.h"
#include "uikit/PNFont.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UIDynamicTableView.h"
#include "uikit/UITableViewCellEx.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"

namespace {

// The 22 letters that get a section: I, O, U and V are absent. Together with the popular title
// they make the 23 entries of the strip.
const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L",
                                "M", "N", "P", "Q", "R", "S", "T", "W", "X", "Y", "Z"};
constexpr double kIndexWidth = 20;
constexpr double kCancelWidth = 50;

// The index strip: the entries one above the other; the entry under the finger is reported on
// the press and again each time the finger moves onto another one, and drawn in the pressed
// colour until the finger lifts.
class CityIndexStrip : public QWidget {
public:
    CityIndexStrip(const QStringList& entries, std::function<void(int)> touched, QWidget* parent)
        : QWidget(parent), entries_(entries), touched_(std::move(touched)) {}
    int pressedEntry() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        for (int i = 0; i < entries_.size(); ++i) {
            // The entry being touched is told apart by index, so pressed_ at -1 draws them all in
            // the normal colour.
            p.setPen(PNString::color(i == pressed_ ? PNColor::c()->pn_common_p() : PNColor::c()->pn_common()));
            p.drawText(entryRect(i), Qt::AlignCenter, entries_[i]);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { touch(e->position().y()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) touch(e->position().y());
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // Forgetting the entry also lets the next press report the same one again.
        pressed_ = -1;
        update();
    }

private:
    static constexpr int kInset = 4;
    // The inset is taken off at the top and the bottom. A strip 468 high with 23 entries gives
    // (468 - 8) / 23 = 20 for each.
    double entryHeight() const { return entries_.isEmpty() ? 0 : double(height() - 2 * kInset) / entries_.size(); }
    QRectF entryRect(int i) const { return QRectF(0, kInset + i * entryHeight(), width(), entryHeight()); }
    void touch(double y) {
        if (entries_.isEmpty() || entryHeight() <= 0) return;
        // With entries 20 high, y = 50 gives (50 - 4) / 20 = 2.3, so entry 2, the letter B. The
        // clamp keeps a finger dragged above or below the strip on the first or last entry.
        const int i = std::clamp(int((y - kInset) / entryHeight()), 0, int(entries_.size()) - 1);
        // Small moves within one entry must not repaint or scroll the table again.
        if (i == pressed_) return;
        pressed_ = i;
        update();
        if (touched_) touched_(i);
    }

    QStringList entries_;
    std::function<void(int)> touched_;
    int pressed_ = -1;
};

platform::TableViewCell* cityCell(const City& city, double width) {
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("cityStr"));
    cell->resize(int(width), int(ChooseCityViewController::kRowHeight));
    const auto theme = PNColor::c();
    cell->setBackgroundColor(PNString::color(theme->pn_cell_bg_n()));
    cell->setSelectedBackgroundColor(PNString::color(theme->pn_cell_bg_p()));
    QLabel* label = cell->textLabel();
    // City names are shown as they are, without Qt looking for markup in them.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_middle());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_cell_title()));
    label->setPalette(pal);
    label->setText(city.name);
    // The separator takes the last half unit of the row: from 43.5 to 44 at the present row
    // height.
    PNView::attachLine(cell, QRectF(0, ChooseCityViewController::kRowHeight - 0.5, width, 0.5),
                       PNString::color(theme->pn_cell_line()));
    return cell;
}

}  // namespace

ChooseCityViewController::ChooseCityViewController(QObject* parent) : BaseViewController(parent) {}

ChooseCityViewController::~ChooseCityViewController() {
    // A search still waiting must not fire into a destroyed screen.
    if (inputTimer_) inputTimer_->invalidate();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QStringList ChooseCityViewController::sectionTitles() {
    // The popular title comes first, and this order is shared by the strip and the table: an index
    // touched on the strip is used directly in sectionArray_.
    QStringList titles{kPopularTitle};
    for (const char* letter : kLetters) titles << QString::fromLatin1(letter);
    return titles;
}

QHash<QString, QList<City>> ChooseCityViewController::sectionsOf(const QList<City>& cities) {
    QHash<QString, QList<City>> sections;
    // Every section is created up front, so the test for a known letter below works and empty
    // sections are still present.
    for (const QString& title : sectionTitles()) sections.insert(title, {});
    // The outer loop runs over the names, so the popular section keeps the order of kPopularNames
    // and not that of the list. The break takes the first city of a name; a name missing from the
    // list is skipped.
    for (const QString& name : kPopularNames) {
        for (const City& c : cities) {
            if (c.name == name) {
                sections[kPopularTitle].append(c);
                break;
            }
        }
    }
    for (const City& c : cities) {
        const QString letter = PNString::firstCharactor(c.name);
        // Popular cities are listed again under their initial. A city whose initial has no section
        // is left out of the list but can still be found by searching.
        if (letter != kPopularTitle && sections.contains(letter)) sections[letter].append(c);
    }
    return sections;
}

QList<City> ChooseCityViewController::searchCities(const QList<City>& cities, const QString& text) {
    QList<City> found;
    if (text.isEmpty()) return found;
    QSet<int> taken;
    // The first pass compares the pinyin, the second the name itself. The set holds list
    // positions, so a city found by pinyin is not added again by name, while two entries with the
    // same name both remain.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < cities.size(); ++i) {
            if (taken.contains(i)) continue;
            const QString hay = pass == 0 ? PNString::pinYin(cities[i].name) : cities[i].name;
            if (!hay.contains(text, Qt::CaseInsensitive)) continue;
            taken.insert(i);
            found.append(cities[i]);
        }
    }
    return found;
}

QString ChooseCityViewController::searchHeader() const {
    return searchCitysArray_.isEmpty() ? QStringLiteral("没有搜索到城市") : QStringLiteral("搜索到的城市");
}

void ChooseCityViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("选择城市"));
    const double w = viewWidth();
    const double h = viewHeight();
    searchBar_ = new QLineEdit(view());
    searchBar_->setGeometry(0, 0, int(w), int(kSearchBarHeight));
    searchBar_->setPlaceholderText(QStringLiteral("请输入城市中文或拼音"));
    searchBar_->setClearButtonEnabled(true);
    // The line edit has no signal for gaining focus, so the filter watches for it.
    searchBar_->installEventFilter(this);
    connect(searchBar_, &QLineEdit::textChanged, this, [this] { searchTextChanged(); });
    connect(searchBar_, &QLineEdit::returnPressed, this, [this] { searchBar_->clearFocus(); });
    cancelButton_ = new platform::Button(platform::Button::Type::Custom, view());
    cancelButton_->setTitle(QStringLiteral("取消"));
    cancelButton_->setTitleColor(PNString::color(PNColor::c()->pn_common()));
    cancelButton_->setGeometry(int(w - kCancelWidth), 0, int(kCancelWidth), int(kSearchBarHeight));
    cancelButton_->onTouchUpInside([this] { searchBarCancelButtonClicked(); });
    cancelButton_->hide();

    const QRectF listFrame(0, kSearchBarHeight, w, h - kSearchBarHeight);
    cityTable_ = new UIDynamicTableView(listFrame, platform::TableView::Style::Plain, view());
    searchCityTable_ = new UIDynamicTableView(listFrame, platform::TableView::Style::Plain, view());
    searchCityTable_->hide();

    QStringList entries;
    for (const QString& title : sectionTitles()) entries << (title == kPopularTitle ? QStringLiteral("热") : title);
    // The callback is guarded by this screen, and the strip is made after the tables so that it
    // lies over the right edge of the city list.
    auto* strip = new CityIndexStrip(entries, platform::guard(this, [this](int i) { sectionIndexTouched(i); }), view());
    strip->setGeometry(int(w - kIndexWidth), int(kSearchBarHeight), int(kIndexWidth), int(h - kSearchBarHeight));
    indexView_ = strip;

    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer is in place before the list is requested, so that an answer posted during the
    // request is not missed.
    center.addObserver(this, GetData::kPostAllCitysInfo,
                       [this](const platform::Notification& n) { getAllCitysInfo(n.object.value<QList<City>>()); });
    GetData::data().getCityList();
    // Raised above the index strip, so the results cover the strip while searching.
    searchCityTable_->raise();
    searchBar_->raise();
}

bool ChooseCityViewController::eventFilter(QObject* o, QEvent* e) {
    // The event is only observed; it goes on to the base class, and the bar gets its focus as
    // usual.
    if (o == searchBar_ && e->type() == QEvent::FocusIn) searchBarTextDidBeginEditing();
    return BaseViewController::eventFilter(o, e);
}

void ChooseCityViewController::getAllCitysInfo(const QList<City>& cities) {
    // The full list is kept beside the sections because the search runs over it.
    citysArray_ = cities;
    sectionArray_ = sectionTitles();
    dataDic_ = sectionsOf(cities);
    reloadCityTable();
}

void ChooseCityViewController::reloadCityTable() {
    if (!cityTable_) return;
    cityTable_->tableItems().clear();
    // The headers belong to the rows just cleared, so both are rebuilt together;
    // sectionIndexTouched scrolls by these objects.
    headers_.clear();
    const double w = viewWidth();
    for (const QString& title : sectionArray_) {
        // The header goes in before its cities, since rows are appended in order. Empty sections
        // get a header too.
        headers_.insert(title, cityTable_->addHeaderViewWithTitle(title));
        for (const City& city : dataDic_.value(title)) {
            cityTable_->addCellWithModel(
                QVariant::fromValue(city),
                [w](UIDynamicCellOBJ*, const QVariant& m) { return cityCell(m.value<City>(), w); },
                platform::guard(this, [this](UIDynamicCellOBJ* row, platform::TableViewCell*) {
                    didSelectCity(row->model.value<City>());
                }));
        }
    }
    cityTable_->reloadData();
}

void ChooseCityViewController::reloadSearchTable() {
    if (!searchCityTable_) return;
    searchCityTable_->tableItems().clear();
    // The header text depends on searchCitysArray_, so the results must be set before this is
    // called.
    searchCityTable_->addHeaderViewWithTitle(searchHeader());
    const double w = viewWidth();
    for (const City& city : searchCitysArray_) {
        searchCityTable_->addCellWithModel(
            QVariant::fromValue(city), [w](UIDynamicCellOBJ*, const QVariant& m) { return cityCell(m.value<City>(), w); },
            platform::guard(this, [this](UIDynamicCellOBJ* row, platform::TableViewCell*) {
                didSelectCity(row->model.value<City>());
            }));
    }
    searchCityTable_->reloadData();
}

void ChooseCityViewController::searchBarTextDidBeginEditing() {
    // Gaining focus again during a search must not repeat the switch.
    if (searching_) return;
    searching_ = true;
    setTitle(QStringLiteral("请输入城市"));
    if (searchBar_ && cancelButton_) {
        // Makes room for the cancel button: a view 320 wide leaves 270 for the bar. The button is
        // raised because viewDidLoad put the bar on top.
        searchBar_->resize(int(viewWidth() - kCancelWidth), searchBar_->height());
        cancelButton_->show();
        cancelButton_->raise();
    }
    if (searchCityTable_) searchCityTable_->show();
    if (cityTable_) cityTable_->hide();
    // Fills the result table even if nothing is typed; an empty text finds no city and shows the
    // header alone.
    searchTextChanged();
}

void ChooseCityViewController::searchTextChanged() {
    if (inputTimer_) inputTimer_->invalidate();
    // Each change drops the waiting timer and starts a new one. With the delay of 200 ms, changes
    // at 0, 100 and 250 ms lead to one search at 450 ms.
    inputTimer_ = platform::runOnMainAfter(kSearchDelayMs, platform::guard(this, [this] {
        textElementChange();
    }));
}

void ChooseCityViewController::textElementChange() {
    if (inputTimer_) {
        inputTimer_->invalidate();
        inputTimer_.reset();
    }
    // The text is read when the timer fires, so the search uses the latest input.
    searchCitysArray_ = searchCities(citysArray_, searchBar_ ? searchBar_->text() : QString());
    reloadSearchTable();
}

void ChooseCityViewController::searchBarCancelButtonClicked() {
    // A waiting search is dropped first, or it could refill the result table after the cancel.
    if (inputTimer_) {
        inputTimer_->invalidate();
        inputTimer_.reset();
    }
    searching_ = false;
    setTitle(QStringLiteral("选择城市"));
    if (searchBar_) {
        // Clearing the text would otherwise emit textChanged and start the timer again.
        const QSignalBlocker quiet(searchBar_);
        searchBar_->clear();
        searchBar_->clearFocus();
        searchBar_->resize(int(viewWidth()), searchBar_->height());
    }
    if (cancelButton_) cancelButton_->hide();
    if (searchCityTable_) searchCityTable_->hide();
    if (cityTable_) cityTable_->show();
    searchCitysArray_.clear();
    reloadSearchTable();
}

void ChooseCityViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // Leaving by any route, a chosen city included, ends the search, so the screen shows the list
    // if it appears again.
    searchBarCancelButtonClicked();
}

void ChooseCityViewController::sectionIndexTouched(int index) {
    // Until the cities have arrived sectionArray_ is empty, and every touch ends here.
    if (index < 0 || index >= sectionArray_.size()) return;
    const QString title = sectionArray_[index];
    if (dataDic_.value(title).isEmpty() || !cityTable_) return;
    cityTable_->scrollToHeaderOBJ(headers_.value(title), platform::TableView::ScrollPosition::Top, false);
}

void ChooseCityViewController::didSelectCity(const City& city) {
    // Set before going back, so that the opening screen finds the choice when it reads it.
    chooseCity_ = city;
    backAnimated(true);
}
