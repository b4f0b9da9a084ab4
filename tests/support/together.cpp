// Every support header in one file: a test may include any of them together.
#include "tests/support/converter_run.h"
#include "tests/support/editor_run.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"
#include "tests/support/pcxfile.h"
#include "tests/support/tiles.h"
