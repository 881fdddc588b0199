// The window kit: application and screen objects, forms, controls, timer,
// system dialogs, the library dialogs' form and title band, keys and the
// watch on modal dialogs.
#pragma once

#include "platform/gui/Application.h"
#include "platform/gui/Component.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogForm.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal.h"
#include "platform/gui/Painter.h"
#include "platform/gui/Timer.h"
#include "platform/gui/ArrayBrowse.h"
#include "platform/gui/Editors.h"
#include "platform/gui/FileOperationWindow.h"
#include "platform/gui/GuiTypes.h"
