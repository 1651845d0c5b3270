#include "cli/cli_session.h"

#include "core/telemetry/input_file.h"

namespace taviron {

int StartSession(const CommonOptions& common, std::optional<Session>& state, std::ostream& err,
                 const std::string& command, const std::optional<std::string>& limitsFile) {
  StartupResult start =
      StartUp(".", common.hasBaseDir ? std::optional<std::string>(common.baseDir) : std::nullopt,
              limitsFile);
  if (!start.session) {
    // The hint below depends on finding "the file list" in this message, so rewording the start-up
    // error would silently lose it.
    const std::string message = start.error ? start.error->message : "start-up failed";
    err << "taviron-cli " << command << ": " << message;
    // Run outside a working folder, the way out is the option.
    if (!common.hasBaseDir && message.find("the file list") != std::string::npos) {
      err << "; run taviron-cli in the folder that holds Taviron_Files.txt, or give "
             "--base-dir DIR (the folder that holds EGSE_info)";
    }
    err << "\n";
    return 2;
  }
  state = std::move(start.session);
  state->SetByteReverse(common.byteReverse);
  return 0;
}

int LoadIntoSession(const std::string& file, const CommonOptions& common, Session& state,
                    std::ostream& err, const std::string& command, const ProgressFn& progress) {
  const auto format = ParseFormat(common.format);
  if (!format) {
    err << "taviron-cli " << command << ": unknown format '" << Printable(common.format) << "' ("
        << FormatNameList() << ")\n";
    return 2;
  }
  // Only a regular file is a recording; a FIFO, a device or a folder is
  // refused here, at once.
  if (const std::optional<InputFault> fault = CheckInputFile(file)) {
    err << "taviron-cli " << command << ": "
        << (fault->kind == InputFaultKind::Missing ? PrintablePath(file) + ": file not found"
                                                   : fault->Text(file))
        << "\n";
    return 2;
  }
  if (const LoadOutcome r = state.Load(file, *format, progress); r.Failed()) {
    err << "taviron-cli " << command << ": " << r.Message() << "\n";
    return 2;
  }
  return 0;
}

int OpenSession(const CommonOptions& common, const std::string& file, std::optional<Session>& state,
                std::ostream& err, const std::string& command, const ProgressFn& progress) {
  if (!ParseFormat(common.format)) {
    err << "taviron-cli " << command << ": unknown format '" << Printable(common.format) << "' ("
        << FormatNameList() << ")\n";
    return 2;
  }
  if (int rc = StartSession(common, state, err, command); rc != 0) return rc;
  return LoadIntoSession(file, common, *state, err, command, progress);
}

}  // namespace taviron
