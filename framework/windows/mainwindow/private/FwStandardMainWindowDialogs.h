#pragma once

#include "FwMainWindowCore.h"

#include <functional>

// The framework's own update dialogs behind the main windows' dialog seam: the check's
// progress dialog, the new-version notice and the download it asks for, and the about
// dialog, which a host may replace through setAboutRunner.
class FwStandardMainWindowDialogs : public FwMainWindowDialogs {
public:
    using AboutRunner = std::function<void(QWidget* window, FwCommonMainWindowInt* callbacks)>;

    // The one the main windows use unless another was set.
    static FwStandardMainWindowDialogs* instance();
    static void setAboutRunner(AboutRunner runner);

    FwDialogBase* createUpdateCheckProgress(QWidget* window, const QString& title,
                                            const QString& message) override;
    bool runUpdateNotice(QWidget* window, FwApplicationUpdate* update) override;
    void runAbout(QWidget* window, FwCommonMainWindowInt* callbacks) override;
};
