// Load-time creation of the library's static texts.
//
// The key constants and the other process-wide texts are built when the
// library loads. Static objects of other files may read them while they are
// built themselves, so the texts carry a constructor priority that runs before
// every static object without one, whatever order the linker gives the files.
#pragma once

#define TQ_INIT_TEXT __attribute__((init_priority(1000)))
