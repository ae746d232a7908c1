#pragma once
// Every code a reply's "code" carries, each number named once. The app reads several of them
// (it shows a route's own text for some and acts on others), so the numbers never change.

namespace pserver {

enum class ReplyCode : int {
    Ok = 200,
    BadRequest = 400,   // a field missing, of the wrong type, or a text holding half a surrogate pair
    SignedOut = 401,    // no session, or one that has expired
    Refused = 403,      // the user may not do this
    NotFound = 404,     // what the request names does not exist
    NotAccepted = 405,  // an HTTP method with no route; a call to a callee who takes no calls now
    GateBusy = 406,     // the gate turns logins away (a test switch)
    AlreadyDone = 409,  // an order already settled, a request id used for another operation, a relay
                        // to organisations that hold the announcement already
    TooLarge = 413,     // a body, a field or a chat text over its bound
    TooOften = 429,     // verification texts asked for too often
    AnnouncementPraisedAlready = 461,
    ServerFault = 500,    // the server could not carry the request out (a failed write)
    DatabaseFault = 504,  // a failed write of the organisation creators' rights
    NoRight = 556,        // "您的权限不够" and the like: the user's level or role does not allow it

    // Accounts and sessions.
    NoSuchAccount = 601,
    WrongPassword = 602,
    TooManyTries = 60201,  // an account's wrong passwords used up for now (PasswordGuard)
    WrongVerificationCode = 610,
    AccountExists = 611,

    // Organisations, their tree and their creators.
    PayeeNotMember = 673,  // a transfer to someone who has left the organisation
    SameName = 679,        // an organisation or industry of that name exists
    NotOrgMember = 683,
    ApplicationGone = 686,  // answered, withdrawn or superseded
    AlreadySubordinate = 6861,
    HasSuperior = 6862,
    AnnouncementDeleted = 6870,
    QunWalletHoldsMoney = 6877,  // a qun is not disbanded while its wallet holds money
    LevelNotLower = 80501,
    BadOrgLimit = 80502,
    BadAuthLimit = 80503,
    NotYourCreator = 80504,
    NoAuthoriseRight = 80505,
    AuthQuotaFull = 80506,
    OrgQuotaFull = 80507,

    // People and quns.
    NoSuchUser = 802,  // also a qun, or a qun invitation, that is gone
    NotQunMember = 803,

    // Money.
    BalanceShort = 73102,

    // Tags, reviews and comments.
    NotZeltaManager = 66702,  // only the Q&A service's managers add tag names of their own
    NoSuchTagEntry = 80901,
    TagLimitReached = 80903,
    CommentPraisedAlready = 80904,
    ReviewsClosed = 80905,
    NoSuchIndustry = 80906,
    ReviewerNotTalkedTo = 80908,
    ReviewJudgedAlready = 80909,

    // Map attention.
    MapAlreadyAttended = 81001,
    MapNoRequest = 81002,
    MapNoRelation = 81003,
};

// The number on the wire.
constexpr int codeValue(ReplyCode code) { return static_cast<int>(code); }

}  // namespace pserver
