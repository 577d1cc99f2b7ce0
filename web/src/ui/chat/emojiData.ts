// The picker's emoji sets, in their tab order; each set's items are one text split at blanks.
export interface EmojiSet {
  id: string;
  icon: string;
  items: string;
}

export const EMOJI_SETS: readonly EmojiSet[] = [
  { id: 'smileys', icon: '😀', items: '😀 😃 😄 😁 😆 😅 🤣 😂 🙂 😉 😊 😍 🥰 😘 😋 😛 😜 🤪 😝 🤑 🤗 🤭 🤫 🤔 🤐 🤨 😐 😑 😶 😏 😒 🙄 😬 🤥 😌 😔 😪 🤤 😴 😷 🤒 🤕 🤢 🤮 🥵 🥶 🥴 😵 🤯 🤠 🥳 😎 🤓 🧐 😕 😟 🙁 😮 😯 😲 😳 🥺 😦 😧 😨 😰 😥 😢 😭 😱 😖 😣 😞 😓 😩 😫 🥱 😤 😡 😠 🤬 😈 👿 💀 ☠️ 💩 🤡 👹 👺 👻 👽 🤖' },
  { id: 'gestures', icon: '👍', items: '👍 👎 👊 ✊ 🤛 🤜 👏 🙌 👐 🤲 🤝 🙏 ✌️ 🤞 🤟 🤘 🤙 👌 🤌 🤏 👈 👉 👆 👇 ☝️ ✋ 🤚 🖐️ 🖖 👋 💪 🦾 🫡 🫶 💅 👀 👁️ 🧠 🦷 👂 👃' },
  { id: 'hearts', icon: '❤️', items: '❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 🔥 ✨ ⭐ 🌟 💫 ⚡ 💥 💯 💢 💤 💨 🎉 🎊 🏆 🥇 🥈 🥉 🎯 🎮 🕹️ 🎲 🃏 🎧 🎤 🔊 🔇 📢 🚀 💣 🔫 🛡️ ⚔️ 🗡️ 🏹 💎 💰 🪙 🍕 🍔 🍟 🌭 🍿 🍺 🍻 🥤 ☕ 🧃 🍫 🍪' },
  { id: 'animals', icon: '🐱', items: '🐱 🐈 🐈‍⬛ 😺 😸 😹 😻 😼 😽 🙀 😿 😾 🐶 🐺 🦊 🦁 🐯 🐻 🐼 🐨 🐸 🐵 🙈 🙉 🙊 🐔 🐧 🦅 🦉 🐍 🐢 🐙 🦈 🐳 🦄 🐉 🐲 🦖 🦕 🪳 🐀 🐁' },
  { id: 'symbols', icon: '✅', items: '✅ ❌ ❓ ❗ ‼️ ⁉️ ⚠️ 🚫 ⛔ 🔞 ♻️ 🔁 🔀 ▶️ ⏸️ ⏹️ ⏺️ ⏭️ ⏮️ 🔼 🔽 ➕ ➖ ➗ ✖️ 🆗 🆕 🆒 🆓 🔝 🔙 🔚 🔛 🔜 🕐 🕑 🕒 🕓 🕔 🕕 🕖 🕗 🕘 🕙 🕚 🕛 🇹🇷 🇩🇪 🇦🇹 🇬🇧 🇺🇸 🏳️ 🏴 🏁 🚩' },
];

export const emojiItems = (set: EmojiSet): string[] => set.items.split(' ');
