/*
 * Runs each sign-up operation on the store thread and returns its result to the caller. Server
 * records are matched by signup_id, so a repeated record refills the same sign-up, while the
 * composer's sign-up gets a time-based id and stays unsaved.
 */
#include "CD_SignUpManager.h"

#include "foundation/ShareMethodsCore.h"
#include "CD_SignUp.h"
#include "RecordManagerSupport.h"
#include "foundation/Clock.h"

namespace store = platform::store;

std::shared_ptr<CD_SignUp> CD_SignUpManager::createSignUpModel() {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_SignUp> {
        auto signUp = store::create<CD_SignUp>();
        // The id is set at once so that the new sign-up has a key of its own before the server
        // gives one; the test covers a store that is not open.
        if (signUp) signUp->setSignup_id(ShareMethodsCore::getStringTimeIntervalFromDate(platform::now()));
        return signUp;
    });
}

std::shared_ptr<CD_SignUp> CD_SignUpManager::saveWithDictionary(const QVariantMap& dic) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_SignUp> {
        return RecordManagerSupport::saveKeyed<CD_SignUp>(dic, QStringLiteral("signup_id"));
    });
}

std::shared_ptr<CD_SignUp> CD_SignUpManager::getSignUpBySignUpId(const QString& signUpId) {
    return platform::store::ObjectStore::onStoreThread([&]() -> std::shared_ptr<CD_SignUp> {
        return store::findFirstByAttribute<CD_SignUp>(QStringLiteral("signup_id"), signUpId);
    });
}

bool CD_SignUpManager::deleteAllModel() {
    return platform::store::ObjectStore::onStoreThread([&] {
        // The deletion comes first and the save makes it lasting; the result returned is that of
        // the save alone.
        store::deleteAllMatching<CD_SignUp>();
        return store::saveAndWait();
    });
}
