/** A step that a later call overtook while it was waiting (a newer join or share, a leave, a stop, a sign-out): no failure. */
export class Overtaken extends Error {}
