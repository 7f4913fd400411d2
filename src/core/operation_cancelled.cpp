#include "core/operation_cancelled.h"
