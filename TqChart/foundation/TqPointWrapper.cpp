/*
 * Answers the text queries: the base wrapper has no text, the derived one returns the string it
 * stores.
 */
#include "TqChart/foundation/TqPointWrapper.h"

CTqPointWrapper::~CTqPointWrapper() = default;

int CTqPointWrapper::IsText() const { return 0; }

CString CTqPointWrapper::Text() const { return CString(); }

CTqPointTextWrapper::~CTqPointTextWrapper() = default;

int CTqPointTextWrapper::IsText() const { return 1; }

CString CTqPointTextWrapper::Text() const { return text; }
