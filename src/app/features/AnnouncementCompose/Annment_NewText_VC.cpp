/*
 * Prepares the base composer for text: the bar, made by the base's viewDidLoad, gets the maximum
 * height set there as its default.
 */
#include "Annment_NewText_VC.h"

#include "features/InputBar/UIAnnChatToolBar.h"
#include "uikit/AutoGrowingTextView.h"

void Annment_NewText_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    annBar()->setDefaultHeight(annBar()->maxTotalHeight());
    annBar()->titleView()->setPlaceholder(QString::fromUtf8(kTitlePlaceholder));
    annBar()->textView()->setPlaceholder(QString::fromUtf8(kRequiredContentPlaceholder));
}
