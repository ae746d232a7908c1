#pragma once
// What the vote and score pages share: the option rows (texts, or pictures with a caption),
// "更多设置" with the end time, anonymity and result visibility, and the checks that build the
// poll's definition. A kind gives its texts and the fewest options it takes; the vote adds
// its choice stepper.
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include "Annment_PageNew_View.h"

class AnnmentPoll_New_View : public Annment_PageNew_View {
    Q_OBJECT
public:
    enum class Options { Text = 1, Picture = 2 };  // also the poll's type code
    struct Kind {
        QString prefix;       // "vote" or "score": the definition's key prefix
        int minOptions;       // the fewest options a poll takes
        QString explainPlaceholder;
        QString noExplainText;
        QString explainTooLongText;
        QString tooFewOptionsText;
        QString noteFormat;   // %1 the default end time, %2 "结束" or nothing
        QString visibilityTitle;
        QStringList visibilityTexts;  // codes 0, 1, 2
    };
    static inline const QString kAddOptionText = QStringLiteral("添加选项");
    static inline const QString kUploadFailedText = QStringLiteral("上传图片失败,请重新操作");
    static constexpr const char* kUploadFailedName = "optionUploadFailed";

    AnnmentPoll_New_View(const QRectF& frame, Kind kind, Options options, QWidget* parent = nullptr);

    void viewLoaded() override;
    void reloadView() override;

    Options optionsKind() const { return options_; }
    int optionCount() const;
    QList<UITextFieldEx*> textOptions() const;
    QList<VoteImageItemView*> imageOptions() const;
    // Adds an option row at the end (the "添加选项" row's tap).
    void addOption();
    void removeOption(QWidget* option);

    unsigned anonymity() const { return anonymity_; }
    void setAnonymity(unsigned code) { anonymity_ = code; }
    unsigned visibleType() const { return visibleType_; }
    void setVisibleType(unsigned code) { visibleType_ = code; }
    static QString allowAnonymityText(unsigned code);
    QString resultVisibleText(unsigned code) const;
    // The end time the poll gets: the chosen one with "更多设置" on, the default one else.
    QVariant closeItem() const;

    // Checks the page in order; the first problem is shown as a toast in the middle and
    // answers false. On success definition() holds the poll as it is sent.
    bool buildPoll();
    QVariantMap definition() const { return definition_; }

    // The option records, or nothing after the toast of the first problem.
    std::optional<QVariantList> optionItems();
    static QString imageItemText(const VoteImageItemView* item);
    static bool imageItemIsValid(const VoteImageItemView* item);

    // The pickers of the "更多设置" rows.
    void displayAllowAnonymityWithCell(platform::TableViewCell* cell);
    void displayResultDisplayWithCell(platform::TableViewCell* cell);

protected:
    // The kind's rows first in "更多设置" (the vote's stepper); none here.
    virtual void addKindSettingRows() {}
    // The kind's keys of the record (the vote's choice counts); none here.
    virtual void addKindKeys(QVariantMap&) const {}
    // Runs before every rebuild (the vote limits its stepper to the options).
    virtual void willReload() {}

private:
    void initVoteOptions();
    void addTextOptionRow(UITextFieldEx* field, int index, bool removable);
    void addImageOptionRow(VoteImageItemView* item, int index, bool removable);
    UITextFieldEx* newOptionField(const QString& text, int index);
    VoteImageItemView* newImageOption();

    Kind kind_;
    Options options_;
    QList<QPointer<QWidget>> optionViews_;  // fields or picture items, in screen order
    unsigned anonymity_ = 1;
    unsigned visibleType_ = 2;
    QVariantMap definition_;
};
