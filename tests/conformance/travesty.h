// Debian's dpf-source "travesty" headers: an independent C declaration of the
// VST 3 binary interface, against which our own declarations are checked.
#pragma once

#include "travesty/audio_processor.h"
#include "travesty/base.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/message.h"
#include "travesty/view.h"
