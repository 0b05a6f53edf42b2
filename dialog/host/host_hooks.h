// Fills the dialog library's host seam (DialogHostHooks(), dialog/seams.h)
// with the dialog hosts and control objects.
#pragma once

void VOKInstallDialogHostHooks();
