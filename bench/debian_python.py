"""Python modules and commands that the comparison scripts take from Debian packages."""
import os
import shutil
import subprocess
import sys


def ensure(modules, packages, script, argv):
    """Imports the modules; when one is missing, installs the Debian packages
    (under Debian's own interpreter, which `script` is restarted with)."""
    try:
        for module in modules:
            __import__(module)
        return
    except ImportError:
        pass
    # The Debian packages serve Debian's interpreter; run under that one.
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system, os.path.abspath(script)] + argv)
    install(packages, script)


def ensure_commands(commands, packages, script):
    """Installs the Debian packages when one of the commands is not on the PATH."""
    if all(shutil.which(command) for command in commands):
        return
    install(packages, script)


def install(packages, script):
    """Installs the Debian packages, saying so on behalf of `script`."""
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("%s: installing %s" % (os.path.basename(script), " ".join(packages)), file=sys.stderr)
    subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True, env=env)
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"] + list(packages),
                   check=True, env=env, stdout=subprocess.DEVNULL)
