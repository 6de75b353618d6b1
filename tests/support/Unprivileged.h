#pragma once

// File permissions do not stop the super-user, so a test case that depends on them proves
// nothing when the suites run as root (as they do in CI). Such a case starts with
//
//     if (Unprivileged::rerun())
//         return;
//
// As root, rerun() runs this same case (function and data row) again in a child process as
// the unprivileged user nobody (group nogroup, through setpriv), with a private folder under
// /tmp as its home and temporary folder, records a failure unless the case passed there, and
// answers true. As any other user it answers false at once and the case runs in this process.
namespace Unprivileged {

bool rerun();

} // namespace Unprivileged
