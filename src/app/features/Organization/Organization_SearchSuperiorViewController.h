#pragma once
// "寻找上级组织": the search for an organisation the viewer's own could join as a direct
// subordinate, in pages of 10 loaded by pulling up the list's end; a short page completes it.
#include "Organization_SearchLower_VC.h"

class Organization_SearchSuperiorViewController : public Organization_SearchLower_VC {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    using Organization_SearchLower_VC::Organization_SearchLower_VC;

protected:
    QString screenTitle() const override { return QStringLiteral("寻找上级组织"); }
    void sendRequest(const QString& keyword, int page, std::function<void(const Orgs&)> done,
                     std::function<void()> failed) override;
    bool completes(qsizetype count) const override { return count < kPageSize; }
};
