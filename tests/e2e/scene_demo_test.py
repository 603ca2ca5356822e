"""The bundled demo game runs headless and its buttons answer the mouse."""
import shutil
import unittest
from pathlib import Path

from quibgame import GameTestCase

DEMO = Path(__file__).resolve().parents[2] / "examples" / "demo"


class SceneDemoTest(GameTestCase):
    def test_demo_buttons_react_to_clicks(self):
        shutil.copytree(DEMO / "data", self.game / "data")
        shutil.copy(DEMO / "config.cfg", self.game / "config.cfg")
        # play at (180, 80), pause at (380, 80), spin at (580, 80); a click beside them.
        self.write("input.txt", "5 move 180 80\n6 down left\n7 up left\n"
                                "10 move 380 80\n11 down left\n12 up left\n"
                                "15 move 580 80\n16 down left\n17 up left\n"
                                "20 move 580 200\n21 down left\n22 up left\n")
        run = self.run_headless(30, 0.0166667, "--input=input.txt")
        self.assertRanCleanly(run)
        actions = [line for line in run.log().splitlines() if line.startswith("demo: ")]
        self.assertEqual(actions, ["demo: play", "demo: pause", "demo: spin"])


if __name__ == "__main__":
    unittest.main()
