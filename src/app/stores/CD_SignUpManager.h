#pragma once
// Saves sign-ups from server records, finds them, and makes empty ones for the composer.
#include <QtCore/QVariant>

#include <memory>

#include "CoreDataModelManagerBase.h"

class CD_SignUp;

class CD_SignUpManager : public CoreDataModelManagerBase {
public:
    // An empty, unsaved sign-up whose id is the current time in seconds ("%f"), the
    // provisional id of one not yet published; nullptr when no store is open.
    static std::shared_ptr<CD_SignUp> createSignUpModel();
    // The sign-up of the record's "signup_id" (or a new one), filled and saved; nullptr for
    // an empty record or when no store is open. Any thread.
    static std::shared_ptr<CD_SignUp> saveWithDictionary(const QVariantMap& dic);
    static std::shared_ptr<CD_SignUp> getSignUpBySignUpId(const QString& signUpId);
    // Deletes every sign-up and saves.
    [[nodiscard]] static bool deleteAllModel();
};
