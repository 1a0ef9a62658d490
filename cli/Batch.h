#pragma once
// Many tracks in one run: --batch LIST (one track a line) or --out-dir DIR
// with several inputs. Each track is built exactly as a run of its own with
// the same options builds it, several at once (--jobs N, by default one per
// processor), and its lines are printed whole once it has ended, after a
// `track:` line, so that the lines of builds running at once never mix.
//
// The list, one track a line:
//   INPUT OUTPUT [that track's own options]
//   INPUT [that track's own options]          (with --out-dir)
// Fields are split at blanks; a field in double quotes keeps its blanks, and
// inside it \" is a quote and \\ a backslash. Blank lines and lines whose
// first field starts with # are left out; a line may end in CR LF. The
// options on the command line hold for every track, a line's own come after
// them and win where both set the same one.
//
// Every line is read and checked before any build starts: a line that is
// wrong, or two tracks that would write the same file (or one write the
// track another reads), is a usage error naming the line, and nothing is
// built. A track that fails stops no other. The exit status is the worst of
// the tracks': failed (1) over incomplete (3) over built (0).
//
// An interrupt (Ctrl+C, SIGINT, or SIGTERM) starts no more tracks; those
// under way build to their end and publish their files whole, and the run
// exits 130. A second interrupt ends the process at once: every output is
// published whole by rename, so each file is then its earlier self or the
// finished build's, never a torn or a cut one.
#include <cstdio>
#include <string>
#include <vector>

// The arguments ask for a batch: --batch, --out-dir or --jobs among the
// options.
bool isBatchRun(const std::vector<std::string>& args);

int runBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal);

// One list line's fields (see above); false with `error` for a quote left
// open.
bool splitListLine(const std::string& line, std::vector<std::string>& fields, std::string& error);
