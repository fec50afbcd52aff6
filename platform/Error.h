#pragma once

#include <QString>

namespace platform {

// An error as the user may be shown it: by its description, or printed whole.
struct Error {
    QString domain;
    int code = 0;
    QString description;

    // The description, or the platform's wording for an error that has none.
    QString localizedDescription() const;
    // Names domain, code and description, for dialogs that show the whole error.
    QString printed() const;

    // The configurator's own errors: the message is the domain, code 1, no description.
    static Error message(const QString &text);

    bool operator==(const Error &) const = default;
};

} // namespace platform
