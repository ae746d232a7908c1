#pragma once
// The look the settings screens share: a 30-point section header with its title in the skin's
// header colours, a 48-point row with a title, an optional one-line description on the right
// and an optional arrow.
#include <QtCore/QString>

class QColor;
class QLabel;
class QWidget;
class UITableViewCellEx;

namespace SettingCells {

inline constexpr double kHeaderHeight = 30;
inline constexpr double kRowHeight = 48;

// A skin colour (the theme's hex text) as a colour.
QColor color(const QString& hex);
// A colour, or a skin colour, as a style-sheet colour rule for a label.
QString colorRule(const QColor& color);
QString colorRule(const QString& hex);
// A header as wide as the screen, in pn_header_bg, the title at x 10.
QWidget* buildHeaderWithTitle(const QString& title, double width);
// A row of the screen's width, 48 high; the description (plain text) right-aligned at
// width - 30, at most width - 100 wide.
UITableViewCellEx* buildCellWithTitle(const QString& title, const QString& desc, bool isArrow, double width);
// The description label of a row made above; nullptr when it has none.
QLabel* descLabelOf(UITableViewCellEx* cell);

}  // namespace SettingCells
