/*
 * Adapts the shared poll page to scores: the middle class hands its base the settings from
 * scoreKind(), and the two leaf classes differ only in the option type they pass on.
 */
#pragma once
// The score's pages: text options or picture options, one or more, rated by the members.
#include "features/Vote/AnnmentPoll_New_View.h"

class AnnmentScore_New_View : public AnnmentPoll_New_View {
    Q_OBJECT
public:
    AnnmentScore_New_View(const QRectF& frame, Options options, QWidget* parent = nullptr)
        : AnnmentPoll_New_View(frame, scoreKind(), options, parent) {}
    // Static because the constructor calls it for the base's arguments, before any part of the
    // object exists.
    static Kind scoreKind();
};

class AnnmentScore_NewText_View : public AnnmentScore_New_View {
    Q_OBJECT
public:
    explicit AnnmentScore_NewText_View(const QRectF& frame, QWidget* parent = nullptr)
        : AnnmentScore_New_View(frame, Options::Text, parent) {}
};

class AnnmentScore_NewImage_View : public AnnmentScore_New_View {
    Q_OBJECT
public:
    explicit AnnmentScore_NewImage_View(const QRectF& frame, QWidget* parent = nullptr)
        : AnnmentScore_New_View(frame, Options::Picture, parent) {}
};
