#pragma once
// The Q&A service's hub: one entry per sub-application of the service the store keeps (in
// their configured order), each opening a tag map set up for its kind (hobby, tutoring,
// volunteers, Q&A) or the service's web page. Sub-applications of other kinds get no entry.
#include <memory>

#include "basescreens/BaseStaticTable_VC.h"

class CD_Application;
class TagMap_ViewController;

class ZeltaVoiceCollection_VC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    explicit ZeltaVoiceCollection_VC(QObject* parent = nullptr);

    const std::shared_ptr<CD_Application>& appModel() const { return appModel_; }
    void setAppModel(const std::shared_ptr<CD_Application>& app) { appModel_ = app; }

    // The sub-applications shown, in order.
    const QList<std::shared_ptr<CD_Application>>& entries() const { return entries_; }
    // Whether a sub-application of the type gets an entry.
    static bool hasEntry(qint64 aplicationType);
    // The screen an entry of the sub-application opens (not yet shown); nullptr for another type.
    static platform::ViewController* screenFor(const CD_Application& app);
    // What a tap on the entry does: its screen, titled with the sub-application's title.
    void openEntry(int index);

protected:
    void viewDidLoad() override;

private:
    void _initView();
    std::shared_ptr<CD_Application> appModel_;
    QList<std::shared_ptr<CD_Application>> entries_;
};
