// The window kit: application and screen objects, forms, controls, timer,
// system dialogs, keys and the watch on modal dialogs.
#pragma once

#include "Application.h"
#include "Component.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Form.h"
#include "Keys.h"
#include "Modal.h"
#include "Timer.h"
#include "Browse.h"
#include "Editors.h"
#include "FileOprDlg.h"
#include "GuiTypes.h"
