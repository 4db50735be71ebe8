#pragma once
// The fixed parts of the report page: its head, style, body and script. The page fetches
// nothing: its content security policy forbids every outside resource, so it works offline and
// can be sent as one file.

namespace diskcat::report {

extern const char kPageHead[];
extern const char kPageStyle[];
extern const char kPageBodyStart[];   // up to the totals
extern const char kPageBodyMiddle[];  // after the totals, up to the data
extern const char kPictureScript[];  // diskcatDrawPictures, which kPageScript calls
extern const char kPageScript[];

}  // namespace diskcat::report
