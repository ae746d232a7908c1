#pragma once
// Plugs organisation creation and creator authorisation into the contacts tab: the
// organisations page's "功能" entries "创建新组织" and "授权组织创建员", and a member row's
// "授权组织创建员". Called once at start-up.
namespace OrganizationCreateHooks {

void install();

}  // namespace OrganizationCreateHooks
