#pragma once
// "选择城市": the shipped city list under "热门" and the pinyin initials with an index strip,
// and a search by Chinese characters or pinyin. A tap picks the city and pops the screen; the
// screen that opened it reads chooseCity and clears it. Nothing is stored here.
#include <QtCore/QHash>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "foundation/City.h"
#include "foundation/Dispatch.h"

class QLineEdit;
namespace platform {
class Button;
}
class UIDynamicTableView;

class ChooseCityViewController : public BaseViewController {
    Q_OBJECT
public:
    static inline const QStringList kPopularNames{QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"),
                                                  QStringLiteral("深圳"), QStringLiteral("成都"), QStringLiteral("武汉"),
                                                  QStringLiteral("西安")};
    static inline const QString kPopularTitle = QStringLiteral("热门");
    static constexpr qint64 kSearchDelayMs = 200;
    static constexpr double kSearchBarHeight = 44;
    static constexpr double kRowHeight = 44;

    explicit ChooseCityViewController(QObject* parent = nullptr);
    ~ChooseCityViewController() override;

    std::optional<City> chooseCity() const { return chooseCity_; }
    void setChooseCity(const std::optional<City>& city) { chooseCity_ = city; }

    // The 23 section titles and the cities of each (every section present, maybe empty).
    static QStringList sectionTitles();
    static QHash<QString, QList<City>> sectionsOf(const QList<City>& cities);
    // Cities whose pinyin contains the text, then those whose name does, each once, in list
    // order, ignoring case; nothing for an empty text.
    static QList<City> searchCities(const QList<City>& cities, const QString& text);

    const QStringList& sectionArray() const { return sectionArray_; }
    const QHash<QString, QList<City>>& dataDic() const { return dataDic_; }
    const QList<City>& searchCitysArray() const { return searchCitysArray_; }
    bool searching() const { return searching_; }
    QLineEdit* searchBar() const { return searchBar_; }
    // The bar's "取消", shown while searching: back to the list.
    platform::Button* cancelButton() const { return cancelButton_; }
    UIDynamicTableView* cityTable() const { return cityTable_; }
    UIDynamicTableView* searchCityTable() const { return searchCityTable_; }
    // The index strip along the right edge.
    QWidget* indexView() const { return indexView_; }
    QString searchHeader() const;

    // Searching: begin (the bar got the focus), each change of its text, cancel.
    void searchBarTextDidBeginEditing();
    void searchTextChanged();
    void textElementChange();
    void searchBarCancelButtonClicked();
    // The index strip's entry; an entry without cities does nothing.
    void sectionIndexTouched(int index);
    // A tap on a city of either list.
    void didSelectCity(const City& city);

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void getAllCitysInfo(const QList<City>& cities);
    void reloadCityTable();
    void reloadSearchTable();

    std::optional<City> chooseCity_;
    QList<City> citysArray_;
    QStringList sectionArray_;
    QHash<QString, QList<City>> dataDic_;
    QList<City> searchCitysArray_;
    platform::TimerPtr inputTimer_;
    bool searching_ = false;
    QLineEdit* searchBar_ = nullptr;
    platform::Button* cancelButton_ = nullptr;
    UIDynamicTableView* cityTable_ = nullptr;
    UIDynamicTableView* searchCityTable_ = nullptr;
    QWidget* indexView_ = nullptr;
    QHash<QString, std::shared_ptr<class UIDynamicHeaderOBJ>> headers_;
};
