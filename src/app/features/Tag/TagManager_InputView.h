#pragma once
// The bar at the top of a tag page where the user types a new tag's name: a field limited to
// 12 in the byte measure (a Latin letter 1, a Chinese character 2), the add button "新增" that
// the page wires, and a drop-down of the certified names of the page's type that contain the
// typed text. Choosing a name only fills the field; nothing is added before "新增".
//
// The drop-down hangs below the bar, outside its bounds; since a widget takes no touches
// outside its parent, the list stands in the bar's parent, above what lies under the bar.
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include "uikit/UITextFieldEx.h"
#include "ui/TableView.h"

namespace platform {
class Button;
}
class UITableViewEx;

class TagManager_InputView : public QWidget,
                             public UITextFieldDelegate,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kBarHeight = 50;
    static constexpr qint64 kNameByteLimit = 12;
    static constexpr double kRowHeight = 30;
    static constexpr double kListMaxHeight = 110;
    // The list goes this long after editing ends, so that a tap on a row still lands.
    static constexpr int kHideDelayMs = 10;
    static const QString kPlaceholder;  // "输入需要新增的标签名"
    static const QString kAddTitle;     // "新增"

    // A bar as wide as the application frame and 50 high.
    explicit TagManager_InputView(QWidget* parent = nullptr);
    TagManager_InputView(const QRectF& frame, QWidget* parent = nullptr);
    ~TagManager_InputView() override;

    qint64 tagType() const { return tagType_; }
    void setTagType(qint64 type) { tagType_ = type; }
    UITextFieldEx* tagTextFiled() const { return field_; }
    platform::Button* tagAddButton() const { return addButton_; }
    bool hiddenAddButton() const { return hiddenAddButton_; }
    void setHiddenAddButton(bool hidden);

    // The drop-down list and the names it shows.
    UITableViewEx* suggestionList() const;
    const QStringList& tableData() const { return tableData_; }
    bool isListShown() const;
    // The list's height for that many names: 30 each, at most 110.
    static double listHeightFor(qsizetype count);

    // Asks the type's logic for the certified names containing the field's text.
    void _onTagTextFieldValeChanged();
    // Shows the names (on the main thread).
    void _reloadRecommendTagNames(const QStringList& names);

    // UITextFieldDelegate
    bool textField(UITextFieldEx* field, int location, int length, const QString& replacement) override;
    void textFieldDidBeginEditing(UITextFieldEx* field) override;
    void textFieldDidEndEditing(UITextFieldEx* field) override;

    // The list's data source and delegate.
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView*, const platform::IndexPath&) override { return kRowHeight; }
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

protected:
    void moveEvent(QMoveEvent* e) override;
    bool event(QEvent* e) override;

private:
    void build();
    void showListForData();
    void placeList();

    qint64 tagType_ = 0;
    UITextFieldEx* field_ = nullptr;
    platform::Button* addButton_ = nullptr;
    QPointer<UITableViewEx> list_;
    QStringList tableData_;
    bool hiddenAddButton_ = false;
    // Answers of the filter for a bar that is gone are dropped.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
