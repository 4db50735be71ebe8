"""A symbolic link planted under a working file's name while diskcat waits at a prompt (in a
shared directory, by another user) never leads a write to, or a read of, the file it points at."""

import os
import shutil
import tempfile
import unittest

from diskcat_run import DiskcatRun

SECRET = b"root:secret-hash:19000:0:99999:7:::\n"


class PlantedLinks(unittest.TestCase):
    def test_a_link_as_a_working_file_is_refused_and_its_target_kept(self):
        cases = [
            # (the working file replaced by a link, what the screen says)
            ("dirx.txt", "Access denied"),  # diskcat-cmd's redirection of the listing
            ("diry.txt", "diry.txt: Permission denied"),  # diskcat's own reading, under the read failure
            ("dirz.udt", "dirz.udt: Permission denied"),
        ]
        for planted, told in cases:
            with self.subTest(planted):
                elsewhere = tempfile.mkdtemp(prefix="diskcat-victim-")
                self.addCleanup(shutil.rmtree, elsewhere, True)
                victim = os.path.join(elsewhere, "shadow")
                with open(victim, "wb") as f:
                    f.write(SECRET)
                run = DiskcatRun(self)
                run.catalogue_first("FIRST")
                path = run.path(planted)
                if os.path.exists(path):
                    os.replace(path, path + ".moved")
                os.symlink(victim, path)
                run.insert(run.image("second.img", label="SECOND"))
                run.term.type("c")
                run.term.wait_for_text(told)
                with open(victim, "rb") as f:
                    self.assertEqual(SECRET, f.read(), "the victim is unchanged")
                self.assertTrue(os.path.islink(path), "the link is left for the owner to find")
                for name in ("dirx.txt", "diry.txt", "dirz.udt"):
                    if name != planted and os.path.exists(run.path(name)):
                        self.assertNotIn(SECRET, run.read(name), name)


if __name__ == "__main__":
    unittest.main()
