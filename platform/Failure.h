#pragma once

#include <QString>
#include <optional>

namespace platform {

// Why an operation failed, as the user is shown it: by its description, or printed whole as
// `Error Domain=<domain> Code=<code> "<description>"`, the form the messages have always had.
struct Failure {
    QString domain; // who reported it: a library, the system, or (see message) the message itself
    int code = 0;
    QString description; // the reporter's own words; may be empty

    // The description, or the platform's wording for an error that has none.
    QString localizedDescription() const;
    // Names domain, code and description, for dialogs that show the whole error.
    QString printed() const;

    // The configurator's own failures: the message stands where a domain would, code 1, no
    // description, so that it reads "The operation couldn’t be completed. (<message> error 1.)".
    static Failure message(const QString &text);

    bool operator==(const Failure &) const = default;
};

// Whether an operation that reports only its failure succeeded, for call sites where `!failure`
// would read as the opposite.
inline bool succeeded(const std::optional<Failure> &failure)
{
    return !failure;
}

} // namespace platform
