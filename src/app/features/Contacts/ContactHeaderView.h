#pragma once
// The expandable section header of people lists: an arrow, a left and a right content area,
// the section's people and its open state; a tap opens or closes it and a long press (or a
// right click) is reported once. A page may hold hundreds of headers of which a handful show:
// a header's widgets are made when it is first shown or asked for, and its people are put in
// order when they are first read after a change (and, where a loader gives them, read then). ContactHView_Base adds the contacts tab's look: the name, a
// count of people online and in total, a row of small icons after the name and an optional
// chat button. Pickers and choosers build their own headers on ContactHeaderView.
#include <QtCore/QList>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class CD_User_Protocol;
class ContactHeaderView;
class QLabel;
namespace platform {
class Button;
}

class ContactHeaderViewDelegate {
public:
    virtual ~ContactHeaderViewDelegate() = default;
    virtual void contactHeaderViewOpened(ContactHeaderView* header, qint64 section) {}
    virtual void contactHeaderViewClosed(ContactHeaderView* header, qint64 section) {}
    virtual void contactHeaderViewLongTouched(ContactHeaderView* header, qint64 section) {}
};

// A content area that reports each change of its frame.
class ContactHViewContent : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(ContactHViewContent*)> frameChanged;
    // Sets the frame, then calls frameChanged.
    void setFrame(const QRectF& frame);
};

class ContactHeaderView : public QWidget {
    Q_OBJECT
public:
    using Rows = QList<std::shared_ptr<CD_User_Protocol>>;
    static inline const QString kOpenedGlyph = QString(QChar(0xE81B));
    static inline const QString kClosedGlyph = QString(QChar(0xE827));
    static constexpr double kArrowSize = 12;

    explicit ContactHeaderView(const QSizeF& size, QWidget* parent = nullptr);

    // The people, in display order once itemsSort has asked for it.
    Rows& users() {
        sortIfPending();
        return users_;
    }
    const Rows& users() const {
        sortIfPending();
        return users_;
    }
    // Replaces the people (unordered until the next itemsSort).
    void setUsers(Rows users) {
        users_ = std::move(users);
        loadUsers_ = nullptr;
        sortPending_ = false;
    }
    // The people come from `load` when first read (unordered until the next itemsSort).
    void setUsersLoader(std::function<Rows()> load) {
        users_.clear();
        loadUsers_ = std::move(load);
        sortPending_ = false;
    }
    void addUser(const std::shared_ptr<CD_User_Protocol>& user) { users().append(user); }
    // The people in the display order of every criterion (worked out when next read).
    void itemsSort() { sortPending_ = true; }

    qint64 section() const { return section_; }
    void setSection(qint64 section) { section_ = section; }
    bool opened() const { return opened_; }
    void setOpened(bool opened);
    quint64 type() const { return type_; }
    void setType(quint64 type) { type_ = type; }
    ContactHeaderViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ContactHeaderViewDelegate* d) { delegate_ = d; }
    bool isLastHeaderView() const { return isLastHeaderView_; }
    void setIsLastHeaderView(bool last);
    std::function<void(ContactHViewContent*)> leftFrameChanged;

    QLabel* arrowView() const {
        const_cast<ContactHeaderView*>(this)->ensureBuilt();
        return arrowView_;
    }
    ContactHViewContent* leftView();
    ContactHViewContent* rightView();
    QWidget* bottomLineView() const {
        const_cast<ContactHeaderView*>(this)->ensureBuilt();
        return bottomLine_;
    }
    // Makes the header's widgets if they are not made yet (showing the header does it too).
    void ensureBuilt();
    bool isBuilt() const { return built_; }
    void setVisible(bool visible) override;

    // Hooks of the kinds of headers.
    virtual void updateUserStatus() {}
    // The identity that keeps a section open across rebuilds; empty for none.
    virtual QString headerId() const { return {}; }
    virtual void onLeftViewFrameChanged() {}
    void onRightViewFrameChanged();

    // The gestures (also for tests): a tap toggles; a long press reports once.
    void _onHeaderTap();
    void _onHeaderLongTouched();

protected:
    bool event(QEvent* e) override;
    // The kind's own widgets, made once after the header's own.
    virtual void buildContent() {}
    // Puts the people in display order (every criterion); a kind that read its people's
    // presence with them sorts by that instead of by each row's person.
    virtual void sortRows(Rows& rows) const;

private:
    void updateBottomLine(bool openingWithPeople);
    void sortIfPending() const;

    QSizeF size_;
    bool built_ = false;
    mutable bool sortPending_ = false;
    mutable std::function<Rows()> loadUsers_;
    mutable Rows users_;
    qint64 section_ = 0;
    bool opened_ = false;
    quint64 type_ = 0;
    ContactHeaderViewDelegate* delegate_ = nullptr;
    bool isLastHeaderView_ = false;
    QLabel* arrowView_ = nullptr;
    ContactHViewContent* leftView_ = nullptr;
    ContactHViewContent* rightView_ = nullptr;
    QRectF leftFrame_, rightFrame_;
    QWidget* bottomLine_ = nullptr;
};

class ContactHView_Base : public ContactHeaderView {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 48;
    static inline const QString kChatGlyph = QString(QChar(0xE85A));

    // With a chat action the header gets a chat button that calls it.
    ContactHView_Base(const QString& name, const QString& onlineCount,
                      std::function<void()> chatAction, QWidget* parent = nullptr);

    void setName(const QString& name);
    void setOnlineCount(const QString& text);
    void setIconImages(const QList<QImage>& images);
    // The count text becomes "online/total" and the people are put in display order.
    void updateUserStatus() override;

    QLabel* nameLbl() const { return built(nameLbl_); }
    QLabel* countLbl() const { return built(countLbl_); }
    QWidget* iconsView() const { return built(iconsView_); }
    platform::Button* chatBtn() const { return built(chatBtn_); }

protected:
    void buildContent() override;
    // How many of the people are online (each row's own answer unless a kind knows better).
    virtual qsizetype onlineUsers() const;

private:
    template <typename W>
    W* built(W* const& widget) const {
        const_cast<ContactHView_Base*>(this)->ensureBuilt();
        return widget;
    }
    void layoutName();
    void applyName();
    void applyOnlineCount();
    void applyIconImages();
    void applyUserStatus();

    QString name_;
    QString onlineCount_;
    QList<QImage> iconImages_;
    std::function<void()> chatAction_;
    bool statusPending_ = false;

    QLabel* nameLbl_ = nullptr;
    QLabel* countLbl_ = nullptr;
    QWidget* iconsView_ = nullptr;
    platform::Button* chatBtn_ = nullptr;
};

// A plain section title of the people lists and pickers: the text in the small font on the
// theme's header colours, 15 points in, as tall as the table makes it.
QWidget* contactTitleHeader(const QString& text);
