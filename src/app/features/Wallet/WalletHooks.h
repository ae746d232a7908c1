#pragma once
// Plugs the wallet screens into the app: the "more" tab's "我的钱包", the organisation
// detail's and the qun chat's wallets, the top-up asked for by paid features, and our own
// promotion pictures. Called once at start-up.
namespace WalletHooks {

void install();

}  // namespace WalletHooks
