// The build-time checker of window descriptions.
#pragma once

// The checker's command line: vornic-formcheck FILE...; prints each error as
// "file:line: message" and returns 1 if any file has one. Layers with classes of their own
// link them into a checker of their own that calls this.
int FormCheckMain(int argc, char** argv);
