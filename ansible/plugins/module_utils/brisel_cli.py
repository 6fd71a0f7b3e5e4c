# -*- coding: utf-8 -*-
# Runs brisel-cli for the korvex.brisel modules: the shared options, the
# password hand-over, the JSON report and the exit codes.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# What each exit code of brisel-cli means, for the failure message.
EXIT_MEANINGS = {
    2: 'usage error, or a file that cannot be read or fails the line check; nothing was sent',
    3: 'the router cannot be reached',
    4: 'the login was refused or timed out',
    5: 'the apply did not complete, was cancelled, or the router does not show a change it confirmed',
    6: 'the connection was lost, or a read failed, while reading the table; nothing was sent',
    7: 'refused to start; nothing was sent',
}

CONNECTION_ARGUMENT_SPEC = dict(
    router=dict(type='str', required=True),
    port=dict(type='int'),
    user=dict(type='str'),
    password=dict(type='str', no_log=True),
    password_file=dict(type='path', no_log=False),
    per_character=dict(type='bool'),
    cli=dict(type='path'),
)


def find_cli(module):
    """The brisel-cli to run: the cli option, else the one on PATH."""
    if module.params['cli']:
        return module.params['cli']
    return module.get_bin_path('brisel-cli', required=True)


def supported_options(module, cli):
    """The long options the installed brisel-cli lists in its --help."""
    rc, out, err = module.run_command([cli, '--help'])
    if rc != 0:
        module.fail_json(msg='%s --help failed: %s' % (cli, err.strip() or out.strip()), rc=rc)
    options = set()
    for word in out.replace('[', ' ').replace(']', ' ').replace(',', ' ').split():
        if word.startswith('--'):
            options.add(word.split('=')[0])
    return options


def typing_arguments(module, supported):
    """The typing-mode option for per_character, as the installed CLI names it.

    Older brisel-cli types per character by default and has only --type-ahead;
    newer ones may also take --per-character. Unset: the CLI's own default.
    """
    per_character = module.params['per_character']
    if per_character is None:
        return []
    if per_character:
        return ['--per-character'] if '--per-character' in supported else []
    if '--type-ahead' not in supported:
        module.fail_json(msg='this brisel-cli cannot type ahead (no --type-ahead in its --help)')
    return ['--type-ahead']


def connection_arguments(module, supported):
    """The global arguments of every run: never the password itself."""
    params = module.params
    arguments = ['--router', params['router']]
    if params['port'] is not None:
        arguments += ['--port', str(params['port'])]
    if params['user']:
        arguments += ['--user', params['user']]
    if params['password_file']:
        arguments += ['--password-file', params['password_file']]
    return arguments + typing_arguments(module, supported)


def password_environment(module):
    """The password goes to brisel-cli in its environment (BRISEL_PASSWORD), so
    it is in neither its arguments nor the process list."""
    if module.params['password'] is None:
        return {}
    return {'BRISEL_PASSWORD': module.params['password']}


def run_json(module, command):
    """Runs `command` (brisel-cli and its arguments, --json among them);
    returns (exit code, report, stderr).

    The report is the one JSON object brisel-cli prints, or an empty one when
    it printed none (a usage error)."""
    rc, out, err = module.run_command(command, environ_update=password_environment(module))
    report = {}
    for line in reversed(out.splitlines()):
        line = line.strip()
        if line.startswith('{'):
            try:
                report = json.loads(line)
            except ValueError:
                report = {}
            break
    return rc, report, err


def failure(rc, report, err):
    """The message of a failed run: brisel-cli's error, else the meaning of
    its exit code, else its standard error."""
    message = report.get('error')
    if not message:
        lines = [line for line in err.splitlines() if line.strip()]
        message = lines[0] if lines else EXIT_MEANINGS.get(rc, 'brisel-cli ended with exit code %d' % rc)
    if message.startswith('brisel-cli: '):
        message = message[len('brisel-cli: '):]
    return message


def policy_line(policy):
    """A policy as a line of an indexed policy file: index, then the eight fields."""
    return ','.join(str(policy[key]) for key in (
        'index', 'protocol', 'sourceAddress', 'sourceMask', 'portStart', 'portEnd', 'wan',
        'destinationAddress', 'destinationMask'))
