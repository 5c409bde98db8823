/*
 * Saves presets by writing a hidden temporary file beside the target and renaming it over the
 * target, and clears away temporaries that killed saves left behind. replaceContent takes a free
 * name from temporaryName, locks and writes the file, then renames it. removeStaleTemporaries
 * selects names with isTemporaryName and hands each one to removeIfLeftOver. The writer's flock
 * and the file's age are what the cleaner tests before it deletes anything.
 */
#include "presets/PresetFileWriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const temporarySuffix = ".saving";
constexpr int attemptsAtAFreeName = 100;
constexpr size_t usualLongestName = 255;

// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

juce::Result failure (const juce::File& target, const juce::String& reason)
{
    // The message names the preset and its folder, then the reason, as in: The preset "Clean"
    // could not be saved in <folder>: <reason>.
    return juce::Result::fail ("The preset \"" + target.getFileNameWithoutExtension() + "\" could not be saved in "
                               + target.getParentDirectory().getFullPathName() + ": " + reason);
}

juce::Result failure (const juce::File& target, int error)
{
    return failure (target, std::strerror (error));
}

size_t longestNameIn (const juce::File& folder)
{
    const long longest = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown or the call fails; 255 is then assumed.
    return longest > 0 ? static_cast<size_t> (longest) : usualLongestName;
}

// The first bytes of text, at most maxBytes of them, never cutting a UTF-8 character in two.
juce::String leadingBytes (const juce::String& text, size_t maxBytes)
{
    const char* utf8 = text.toRawUTF8();
    size_t length = std::strlen (utf8);
    if (length <= maxBytes)
        return text;
    length = maxBytes;
    // Steps back over continuation bytes (10xxxxxx) so that the cut falls at the start of a
    // character. "é" is 0xC3 0xA9, so a limit of 1 lands on 0xA9 and keeps 0 bytes.
    while (length > 0 && (static_cast<unsigned char> (utf8[length]) & 0xc0) == 0x80)
        --length;
    return juce::String::fromUTF8 (utf8, static_cast<int> (length));
}

bool writeAll (int fd, const juce::MemoryBlock& content)
{
    const auto* data = static_cast<const char*> (content.getData());
    size_t done = 0;
    while (done < content.getSize())
    {
        const ssize_t written = ::write (fd, data + done, content.getSize() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that takes no bytes ends the loop and is reported as a full disk, instead of
            // being retried.
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t> (written);
    }
    return true;
}

// Writes, syncs (a full disk may only tell then) and closes. Sets errno on failure.
bool writeAndClose (int fd, const juce::MemoryBlock& content)
{
    bool ok = writeAll (fd, content) && ::fsync (fd) == 0;
    const int error = errno;
    // A write or sync error is put back into errno after close may have changed it. A close error
    // alone still fails a save that otherwise worked, and leaves close's errno.
    if (::close (fd) != 0 && ok)
        return false;
    errno = error;
    return ok;
}

bool isStale (const struct stat& info)
{
    return S_ISREG (info.st_mode) && std::time (nullptr) - info.st_mtime > PresetFileWriter::staleAfterSeconds;
}

// Removes one leftover when it still is one: a regular file, untouched for long enough, that no writer
// holds its lock on, and still the file of that name when it goes.
void removeIfLeftOver (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // O_NOFOLLOW leaves a link with a temporary's name alone, and O_NONBLOCK keeps a FIFO from
    // holding up the open.
    const Descriptor opened { ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC) };
    if (opened.fd < 0)
        return;

    struct stat info {};
    // A writer holds LOCK_EX while it writes, so LOCK_NB fails on a file still being saved. The
    // lock taken here lasts until the descriptor closes on return.
    if (::fstat (opened.fd, &info) != 0 || ! isStale (info) || ::flock (opened.fd, LOCK_EX | LOCK_NB) != 0)
        return;

    struct stat named {};
    // Deletes by name only if the name still points at the inode that was checked, so a file moved
    // into its place meanwhile is kept.
    if (::lstat (path.toRawUTF8(), &named) == 0 && named.st_ino == info.st_ino && named.st_dev == info.st_dev)
        ::unlink (path.toRawUTF8());
}
} // namespace

juce::String PresetFileWriter::temporaryName (const juce::String& targetName, int attempt, size_t longestName)
{
    const juce::String suffix = (attempt > 0 ? juce::String (attempt) : juce::String()) + temporarySuffix;
    const auto extension = juce::File::createFileWithoutCheckingPath (targetName).getFileExtension();
    const auto stem = targetName.dropLastCharacters (extension.length());
    // Worked example: target "Clean.rcp", attempt 2, longestName 255 gives suffix "2.saving",
    // extension ".rcp" and stem "Clean". fixedBytes is 1 + 4 + 8 = 13 and room is 242, so the
    // result is ".Clean.rcp2.saving".
    const size_t fixedBytes = 1 + extension.getNumBytesAsUTF8() + suffix.getNumBytesAsUTF8();
    const size_t room = longestName > fixedBytes ? longestName - fixedBytes : 0;
    return "." + leadingBytes (stem, room) + extension + suffix;
}

bool PresetFileWriter::isTemporaryName (const juce::String& fileName, const juce::String& extension)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporarySuffix))
        return false;
    // Removing ".saving" and then the attempt digits turns ".Clean.rcp2.saving" into ".Clean.rcp",
    // which matches. ".rcp.saving" leaves ".rcp", which is not longer than the extension plus a
    // dot, so it does not match.
    auto name = fileName.dropLastCharacters (static_cast<int> (std::strlen (temporarySuffix)));
    while (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()))
        name = name.dropLastCharacters (1);
    return name.length() > extension.length() + 1 && name.endsWithIgnoreCase (extension);
}

juce::Result PresetFileWriter::replaceContent (const juce::File& target, const juce::MemoryBlock& content)
{
    const auto folder = target.getParentDirectory();
    // A folder at the target's path would make the rename fail later, so it is reported before
    // anything is written.
    if (target.isDirectory())
        return failure (target, "a folder of that name is in the way");
    if (! folder.isDirectory())
        return failure (target, "the folder does not exist");

    const size_t longestName = longestNameIn (folder);
    for (int attempt = 0; attempt < attemptsAtAFreeName; ++attempt)
    {
        const auto temporary = folder.getChildFile (temporaryName (target.getFileName(), attempt, longestName));
        const char* temporaryPath = temporary.getFullPathName().toRawUTF8();
        // O_EXCL never reuses an existing name, a leftover included, and O_NOFOLLOW refuses a link
        // at that name. The 0644 mode is narrowed by the umask.
        const int fd = ::open (temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue; // another save is under way with this name, or one was killed
        if (fd < 0)
            return failure (target, errno);

        // Held while the file is written, so that no cleaner takes it for a leftover.
        ::flock (fd, LOCK_EX);
        // The target is replaced only after its new content is synced, and rename swaps it in one
        // step within the folder. On any failure the temporary is removed and the first errno is
        // reported.
        if (! writeAndClose (fd, content) || ::rename (temporaryPath, target.getFullPathName().toRawUTF8()) != 0)
        {
            const int error = errno;
            ::unlink (temporaryPath);
            return failure (target, error);
        }
        return juce::Result::ok();
    }
    return failure (target, "no free temporary file name beside it");
}

void PresetFileWriter::removeStaleTemporaries (const juce::File& folder, const juce::String& extension)
{
    // Looks only at files directly in folder; names that do not match the extension are never
    // opened.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isTemporaryName (entry.getFile().getFileName(), extension))
            removeIfLeftOver (entry.getFile());
}
