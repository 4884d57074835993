// Runs before the module starts: every command is run in an empty directory
// of its own, which entry.cc leaves empty again after each call.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  FS.mkdir('/song');
  FS.chdir('/song');
});
